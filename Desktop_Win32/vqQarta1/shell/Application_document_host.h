// The application's answers to what the project document asks of it (document/Document_host.h).
#pragma once

// Installs them; start-up does this, and so may a test that shows project windows without an
// application object. Installing again changes nothing.
void install_document_host();

// Whether the window class "Velquist Property Sheet" of the toolbars' sheets is registered; the
// installation registers it once.
bool is_property_sheet_class_registered() noexcept;
