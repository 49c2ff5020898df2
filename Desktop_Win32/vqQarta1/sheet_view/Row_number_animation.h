// Row-number checks travel to their sheet's presenter as animation jobs of the user assistance: the
// animator waits until the data-set worker has counted, then the user-interface thread calls the
// presenter with the answer.
#pragma once

#include "sheet_presenter/Row_number_job.h"

// Hands the check to the assistance's animator as a worker job of the row-number kind (extra word 1),
// whose actor passes each step on to the check's presenter and closes once the check is done (at once
// when the presenter went). False when no animator runs.
bool post_row_number_animation(const ipointer<Row_number_job>& job);
// Makes the presenters post their checks so; called at start-up.
void install_row_number_animation();
