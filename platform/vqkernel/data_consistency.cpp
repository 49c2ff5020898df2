#include "vqkernel/data_consistency.h"

Qarta_data_consistency_info qarta_data_consistency_info;
