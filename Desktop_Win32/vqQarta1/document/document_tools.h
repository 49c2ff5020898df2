// The mouse tools with which a project's views edit their drawings and page layouts: which exist,
// with which ids, cursors and modes.
#pragma once

class CGraphicsManager;

// Installs the tools in their fixed order, then selects the pointer (60000); answers whether it
// could be selected.
bool install_document_tools(CGraphicsManager* manager);
