// Adaptive context toolbars: per operation, how often it was executed or passed over, so that an
// operation becomes visible once used often enough and drops back into the overflow part after being
// passed over many times. Scripts keep the statistics in a memory value of an item property.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

class CArchive;
class CVQSuperDoc;

struct SOperationStat {
    // Display modes in bits 0-2; 0x10 promoted, 0x20 expired.
    enum : std::int32_t {
        mode_always_shown = 1,
        mode_always_hidden = 2,
        mode_adaptive = 4,
        mode_mask = 7,
        promoted = 0x10,
        expired = 0x20
    };
    std::int32_t state = mode_adaptive;
    std::int32_t life = 0; // pass-overs left while promoted
    std::int32_t uses = 0; // executions toward promotion

    friend bool operator==(const SOperationStat&, const SOperationStat&) = default;
};

class COperationStatistics {
public:
    // The latest operations executed on items of one owner type, most recent first.
    class CTypeRecentOperations {
    public:
        explicit CTypeRecentOperations(std::uint32_t owner_type) : m_nOwnerType(owner_type) {}
        static constexpr int GetMaxCount() noexcept { return 5; }
        std::uint32_t GetOwnerType() const noexcept { return m_nOwnerType; }
        void AddOperation(long id);
        bool HasOperation(long id) const;
        void RemoveOperation(long id);
        const std::vector<long>& GetIds() const noexcept { return m_ids; }

    private:
        std::uint32_t m_nOwnerType;
        std::vector<long> m_ids;
    };

    // Persisted form: little-endian 32-bit words.
    static constexpr std::int32_t blob_version = 1;

    // An operation offered together with the executed one (its siblings get passed over).
    struct Offered {
        long id = 0;
        std::uint32_t owner_type = 0;
        int state = 0; // the kernel's state: 0 admitted
    };

    explicit COperationStatistics(CVQSuperDoc* document = nullptr) : m_pDocument(document) {}

    // ---- Settings (index order for scripts: enabled, option flag, life, option number, threshold)
    // -1 leaves a setting unchanged; enabled is taken as a byte, the option flag as 0 or 1.
    void SetSettings(long enabled, long option_flag, long life, long option_number, long threshold);
    // 0 for an index out of 0-4.
    long GetSetting(int index) const noexcept;
    bool IsEnabled() const noexcept { return m_nEnabled != 0; }

    // ---- Toolbar and script use
    // True when the operation goes to the overflow part.
    bool IsOperationEnabled(long id);
    void OnOperationShown(long) {}
    // Whether a toolbar holds the operation back in its more-operations section: never while the
    // statistics hold nothing; else unless the user shows it (1) or it is shown automatically (4
    // and 16). An operation without a record counts as 2.
    bool IsOperationInMoreSection(long id) const;
    void OnOperationExecuted(long id);
    void RecordOperation(long id, bool executed, bool pass_over_siblings, std::set<long>* visited = nullptr);
    // False when neither the statistics nor the model know the id (the record is then {4, 0, 0}).
    bool GetOperationStat(long id, SOperationStat& stat);
    void PutOperationStat(long id, const SOperationStat& stat) { m_stats[id] = stat; }
    std::size_t GetRecordCount() const noexcept { return m_stats.size(); }
    void Clear();
    void OnIdle() {}

    // 0: executions are not recorded.
    void SetOperationExecuteMode(int mode) noexcept { m_nExecuteMode = mode; }
    void SetLastOfferedOperations(std::vector<Offered> offered) { m_lastOffered = std::move(offered); }

    const CTypeRecentOperations* GetRecentOperations(std::uint32_t owner_type) const;
    bool IsRecentOperation(std::uint32_t owner_type, long id) const;
    void AddRecentOperation(std::uint32_t owner_type, long id);

    // ---- Blob
    // Writes or reads the statistics from the blob's word 1 on (the version word is the caller's):
    // enabled, option flag, life, threshold, option number, the record count and each record's id,
    // uses, life and state. A load sets the settings and replaces the records only once all were
    // read; an archive that ends too soon throws and changes nothing. The version is not used.
    void Serialize(CArchive& ar, int version);
    // A memory file under a storing archive: the version word 1, then Serialize.
    std::vector<std::uint8_t> Save() const;
    // An empty blob loads nothing and leaves everything as it is. Otherwise the version word (not
    // looked at), then the records emptied and read again with the settings; the blob must be whole,
    // with a record count that matches its length. A damaged blob changes nothing and answers false
    // with the reason.
    bool Load(const std::uint8_t* data, std::size_t size, std::string* error = nullptr);

private:
    std::uint32_t owner_type_of(long id) const;
    void Store(CArchive& ar) const;

    CVQSuperDoc* m_pDocument;
    std::int32_t m_nEnabled = 0;
    std::int32_t m_nOptionFlag = 1;
    std::int32_t m_nLife = 50;
    std::int32_t m_nOptionNumber = 5;
    std::int32_t m_nThreshold = 3;
    std::map<long, SOperationStat> m_stats;
    std::map<std::uint32_t, std::unique_ptr<CTypeRecentOperations>> m_recent;
    int m_nExecuteMode = 1;
    std::vector<Offered> m_lastOffered;
};

// The model's "UserOperation" item with that id; null when there is none.
class qItem;
qItem* find_user_operation_item(long id);
