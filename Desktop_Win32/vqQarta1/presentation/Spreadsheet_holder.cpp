#include "presentation/Spreadsheet_holder.h"

Spreadsheet_holder::~Spreadsheet_holder() = default;
