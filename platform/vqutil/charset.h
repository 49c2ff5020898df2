// The character set that fonts made by the program ask for.
#pragma once

// DEFAULT_CHARSET until the configuration sets another.
int vqGetDefaultCharSet() noexcept;
// Values outside 0-255 (a LOGFONT keeps one byte) are refused and leave the setting as it was.
void vqSetDefaultCharSet(int nCharSet) noexcept;
// Whether the configuration set a character set (a value vqSetDefaultCharSet took).
bool vqIsDefaultCharSetConfigured() noexcept;
