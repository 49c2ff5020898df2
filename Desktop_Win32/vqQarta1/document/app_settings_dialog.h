// The "Application settings" dialog: the entity type whose item stands for the project.
#pragma once

#include "vqframe/CVQDialog.h"

#include <string>
#include <utility>
#include <vector>

class CAppSettingsDlg : public CVQDialog {
public:
    enum { IDD = 332, IDC_DOCUMENT_TYPE = 1014 };
    // Offers "(none)" and the model's entity types, the current one selected.
    explicit CAppSettingsDlg(long document_type_id, CWnd* parent = nullptr);
    // The entity types offered, by name: (type id, name).
    static std::vector<std::pair<long, std::string>> entity_types();
    long document_type_id() const noexcept { return m_nDocumentTypeId; }

    BOOL OnInitDialog() override;
    void OnOK() override;

private:
    long m_nDocumentTypeId;
    std::vector<std::pair<long, std::string>> m_types;
};
