// Controls that take the focus first commit the in-place edits still open elsewhere in the program.
// The program installs the step that commits them all at start-up; until then nothing is committed.
#pragma once

// Commits every pending edit; answers its flag.
using Pending_edits_committer = int (*)(int flag);

// Installs the program's step (null removes it).
void set_pending_edits_committer(Pending_edits_committer committer) noexcept;
// Runs the installed step with the flag; answers the flag when none is installed.
int commit_pending_edits(int flag);
