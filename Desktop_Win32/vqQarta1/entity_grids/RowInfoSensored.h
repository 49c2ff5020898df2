// The row info an entity grid's factory keeps per row: sensor 0 holds the row's size question, and
// the row remembers its first synchronisation and the object the row-sync action gave it.
#pragma once

#include "vqcore/h_ptr.h"
#include "vqgrid/CVQItemFactory.h"

class CEntityItemFactory;
class iSensor_class;

class RowInfoSensored : public RowInfo {
public:
    RowInfoSensored();
    ~RowInfoSensored() override;
    RowInfoSensored(const RowInfoSensored&) = delete;
    RowInfoSensored& operator=(const RowInfoSensored&) = delete;

    // The sensor class "RowInfoSensored": sensor 0, the size question.
    static iSensor_class& SensorClass();
    enum : long { s_size_question = 0 };

    // True, and the row marked, only the first time.
    bool MarkSynchronised() noexcept;
    bool IsSynchronised() const noexcept { return m_synchronised != 0; }
    void SetOwner(CEntityItemFactory* owner) noexcept { m_owner = owner; }
    CEntityItemFactory* GetOwner() const noexcept { return m_owner; }
    // Null unless a live target is held.
    h_target* GetSyncTarget() const noexcept { return m_syncTarget.get(); }
    // Counted: the earlier target is let go; the same target is left alone.
    void SetSyncTarget(h_target* target);

    // Sensor 0 changed: the owner's grid asks every row's size question again.
    void OnSizeQuestionChanged();

private:
    CEntityItemFactory* m_owner = nullptr;
    h_ptr m_syncTarget;
    unsigned char m_synchronised = 0;
};
