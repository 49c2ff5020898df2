// Whether this build runs under AddressSanitizer (VQ_ADDRESS_SANITIZED): the test is kept in the lowest
// layer, the process services, so that every layer asks it the same way.
#pragma once

#include "qvm_os/address_sanitizer.h"
