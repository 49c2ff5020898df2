// Template collections: growable array, doubly linked list and hash map.
#pragma once

#include "mfc/afx_object.h"
#include "mfc/afx_string.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <type_traits>
#include <utility>

namespace mfc::detail {
// Out-of-range access is a programming fault; these throw std::out_of_range naming the operation.
[[noreturn]] void index_fault(const char* operation);
[[noreturn]] void position_fault(const char* operation);
} // namespace mfc::detail

// Hash of a map key. Integers hash on their low 32 bits shifted right by 4, pointers on their address
// shifted right by 4, text as h * 33 + c over signed characters. Specialise for other key types.
template <class ARG_KEY> inline UINT HashKey(ARG_KEY key) {
    using K = std::remove_cv_t<std::remove_reference_t<ARG_KEY>>;
    if constexpr (std::is_convertible_v<const K&, LPCSTR>) {
        UINT h = 0;
        for (LPCSTR p = static_cast<LPCSTR>(key); p != nullptr && *p != '\0'; ++p)
            h = (h << 5) + h + static_cast<UINT>(static_cast<int>(static_cast<signed char>(*p)));
        return h;
    } else if constexpr (std::is_pointer_v<K>) {
        return static_cast<UINT>(reinterpret_cast<UINT_PTR>(key) >> 4);
    } else if constexpr (std::is_integral_v<K> || std::is_enum_v<K>) {
        return static_cast<UINT>(static_cast<DWORD>(key)) >> 4;
    } else {
        static_assert(sizeof(K) == 0, "HashKey needs a specialisation for this key type");
    }
}

// Key equality used by the map; text keys compare by content.
template <class TYPE, class ARG_TYPE>
inline BOOL CompareElements(const TYPE* pElement1, const ARG_TYPE* pElement2) {
    if constexpr (std::is_convertible_v<const TYPE&, LPCSTR> &&
                  std::is_convertible_v<const ARG_TYPE&, LPCSTR>) {
        const LPCSTR a = static_cast<LPCSTR>(*pElement1), b = static_cast<LPCSTR>(*pElement2);
        return std::strcmp(a != nullptr ? a : "", b != nullptr ? b : "") == 0;
    } else {
        return *pElement1 == *pElement2;
    }
}

// ---------------------------------------------------------------------------------------------------------
template <class TYPE, class ARG_TYPE> class CArray : public CObject {
public:
    CArray() = default;
    CArray(const CArray&) = delete;
    CArray& operator=(const CArray&) = delete;
    ~CArray() override = default;

    INT_PTR GetSize() const { return m_nSize; }
    INT_PTR GetCount() const { return m_nSize; }
    BOOL IsEmpty() const { return m_nSize == 0; }
    INT_PTR GetUpperBound() const { return m_nSize - 1; }

    // New elements are default-constructed; nGrowBy -1 keeps the growth step chosen by size.
    void SetSize(INT_PTR nNewSize, INT_PTR nGrowBy = -1) {
        if (nNewSize < 0)
            mfc::detail::index_fault("CArray::SetSize");
        if (nGrowBy >= 0)
            m_nGrowBy = nGrowBy;
        if (nNewSize > m_nMaxSize)
            reserve(nNewSize);
        for (INT_PTR i = nNewSize; i < m_nSize; ++i)
            m_pData[i] = TYPE();
        m_nSize = nNewSize;
    }
    void FreeExtra() {
        if (m_nMaxSize == m_nSize)
            return;
        relocate(m_nSize);
    }
    void RemoveAll() {
        m_pData.reset();
        m_nSize = m_nMaxSize = 0;
    }

    const TYPE& GetAt(INT_PTR nIndex) const { return m_pData[checked(nIndex, "CArray::GetAt")]; }
    TYPE& GetAt(INT_PTR nIndex) { return m_pData[checked(nIndex, "CArray::GetAt")]; }
    void SetAt(INT_PTR nIndex, ARG_TYPE newElement) {
        m_pData[checked(nIndex, "CArray::SetAt")] = newElement;
    }
    TYPE& ElementAt(INT_PTR nIndex) { return m_pData[checked(nIndex, "CArray::ElementAt")]; }
    const TYPE& ElementAt(INT_PTR nIndex) const { return m_pData[checked(nIndex, "CArray::ElementAt")]; }
    const TYPE& operator[](INT_PTR nIndex) const { return GetAt(nIndex); }
    TYPE& operator[](INT_PTR nIndex) { return ElementAt(nIndex); }

    const TYPE* GetData() const { return m_pData.get(); }
    TYPE* GetData() { return m_pData.get(); }

    void SetAtGrow(INT_PTR nIndex, ARG_TYPE newElement) {
        if (nIndex < 0)
            mfc::detail::index_fault("CArray::SetAtGrow");
        if (nIndex >= m_nSize) {
            TYPE copy(newElement); // the argument may live inside this array
            SetSize(nIndex + 1);
            m_pData[nIndex] = std::move(copy);
        } else {
            m_pData[nIndex] = newElement;
        }
    }
    INT_PTR Add(ARG_TYPE newElement) {
        const INT_PTR index = m_nSize;
        SetAtGrow(index, newElement);
        return index;
    }
    INT_PTR Append(const CArray& src) {
        const INT_PTR old = m_nSize;
        if (&src == this) {
            SetSize(old * 2);
            std::copy(m_pData.get(), m_pData.get() + old, m_pData.get() + old);
        } else {
            SetSize(old + src.m_nSize);
            std::copy(src.m_pData.get(), src.m_pData.get() + src.m_nSize, m_pData.get() + old);
        }
        return old;
    }
    void Copy(const CArray& src) {
        if (&src == this)
            return;
        SetSize(src.m_nSize);
        std::copy(src.m_pData.get(), src.m_pData.get() + src.m_nSize, m_pData.get());
    }

    // Inserting past the end grows the array up to the index first.
    void InsertAt(INT_PTR nIndex, ARG_TYPE newElement, INT_PTR nCount = 1) {
        if (nIndex < 0 || nCount < 0)
            mfc::detail::index_fault("CArray::InsertAt");
        if (nCount == 0)
            return;
        TYPE copy(newElement);
        const INT_PTR old = m_nSize;
        if (nIndex >= old) {
            SetSize(nIndex + nCount);
        } else {
            SetSize(old + nCount);
            std::move_backward(m_pData.get() + nIndex, m_pData.get() + old, m_pData.get() + old + nCount);
        }
        std::fill(m_pData.get() + nIndex, m_pData.get() + nIndex + nCount, copy);
    }
    void InsertAt(INT_PTR nStartIndex, const CArray* pNewArray) {
        if (pNewArray == nullptr || pNewArray->m_nSize == 0)
            return;
        if (pNewArray == this) {
            CArray copy;
            copy.Copy(*this);
            InsertAt(nStartIndex, &copy);
            return;
        }
        InsertAt(nStartIndex, pNewArray->GetAt(0), pNewArray->m_nSize);
        std::copy(pNewArray->m_pData.get(), pNewArray->m_pData.get() + pNewArray->m_nSize,
                  m_pData.get() + nStartIndex);
    }
    void RemoveAt(INT_PTR nIndex, INT_PTR nCount = 1) {
        if (nIndex < 0 || nCount < 0 || nIndex + nCount > m_nSize)
            mfc::detail::index_fault("CArray::RemoveAt");
        std::move(m_pData.get() + nIndex + nCount, m_pData.get() + m_nSize, m_pData.get() + nIndex);
        SetSize(m_nSize - nCount);
    }

private:
    INT_PTR checked(INT_PTR nIndex, const char* operation) const {
        if (nIndex < 0 || nIndex >= m_nSize)
            mfc::detail::index_fault(operation);
        return nIndex;
    }
    void reserve(INT_PTR nNewSize) {
        INT_PTR grow = m_nGrowBy;
        if (grow <= 0) // geometric, so that adding one by one stays linear for large arrays
            grow = std::max<INT_PTR>(4, m_nSize / 2);
        relocate(std::max(nNewSize, m_nMaxSize + grow));
    }
    void relocate(INT_PTR nCapacity) {
        std::unique_ptr<TYPE[]> data =
            nCapacity > 0 ? std::make_unique<TYPE[]>(static_cast<size_t>(nCapacity)) : nullptr;
        std::move(m_pData.get(), m_pData.get() + m_nSize, data.get());
        m_pData = std::move(data);
        m_nMaxSize = nCapacity;
    }

    std::unique_ptr<TYPE[]> m_pData;
    INT_PTR m_nSize = 0;
    INT_PTR m_nMaxSize = 0;
    INT_PTR m_nGrowBy = -1;
};

// ---------------------------------------------------------------------------------------------------------
template <class TYPE, class ARG_TYPE> class CList : public CObject {
    struct CNode {
        CNode* pNext;
        CNode* pPrev;
        TYPE data;
    };

public:
    explicit CList(INT_PTR nBlockSize = 10) { (void)nBlockSize; }
    CList(const CList&) = delete;
    CList& operator=(const CList&) = delete;
    ~CList() override { RemoveAll(); }

    INT_PTR GetCount() const { return m_nCount; }
    INT_PTR GetSize() const { return m_nCount; }
    BOOL IsEmpty() const { return m_nCount == 0; }

    TYPE& GetHead() { return non_empty("CList::GetHead")->data; }
    const TYPE& GetHead() const { return non_empty("CList::GetHead")->data; }
    TYPE& GetTail() { return non_empty("CList::GetTail", false)->data; }
    const TYPE& GetTail() const { return non_empty("CList::GetTail", false)->data; }

    TYPE RemoveHead() {
        CNode* node = non_empty("CList::RemoveHead");
        TYPE value = std::move(node->data);
        unlink(node);
        return value;
    }
    TYPE RemoveTail() {
        CNode* node = non_empty("CList::RemoveTail", false);
        TYPE value = std::move(node->data);
        unlink(node);
        return value;
    }

    POSITION AddHead(ARG_TYPE newElement) {
        return link(new CNode{nullptr, nullptr, TYPE(newElement)}, nullptr, m_pHead);
    }
    POSITION AddTail(ARG_TYPE newElement) {
        return link(new CNode{nullptr, nullptr, TYPE(newElement)}, m_pTail, nullptr);
    }
    void AddHead(const CList* pNewList) {
        if (pNewList == nullptr)
            return;
        // Walk backwards so that the new list keeps its order in front.
        const INT_PTR n = pNewList->m_nCount;
        CNode* node = pNewList->m_pTail;
        for (INT_PTR i = 0; i < n; ++i, node = node->pPrev)
            AddHead(node->data);
    }
    void AddTail(const CList* pNewList) {
        if (pNewList == nullptr)
            return;
        const INT_PTR n = pNewList->m_nCount;
        CNode* node = pNewList->m_pHead;
        for (INT_PTR i = 0; i < n; ++i, node = node->pNext)
            AddTail(node->data);
    }
    void RemoveAll() {
        while (m_pHead != nullptr) {
            CNode* next = m_pHead->pNext;
            delete m_pHead;
            m_pHead = next;
        }
        m_pTail = nullptr;
        m_nCount = 0;
    }

    POSITION GetHeadPosition() const { return as_position(m_pHead); }
    POSITION GetTailPosition() const { return as_position(m_pTail); }
    TYPE& GetNext(POSITION& rPosition) {
        CNode* node = as_node(rPosition, "CList::GetNext");
        rPosition = as_position(node->pNext);
        return node->data;
    }
    const TYPE& GetNext(POSITION& rPosition) const {
        CNode* node = as_node(rPosition, "CList::GetNext");
        rPosition = as_position(node->pNext);
        return node->data;
    }
    TYPE& GetPrev(POSITION& rPosition) {
        CNode* node = as_node(rPosition, "CList::GetPrev");
        rPosition = as_position(node->pPrev);
        return node->data;
    }
    const TYPE& GetPrev(POSITION& rPosition) const {
        CNode* node = as_node(rPosition, "CList::GetPrev");
        rPosition = as_position(node->pPrev);
        return node->data;
    }
    TYPE& GetAt(POSITION position) { return as_node(position, "CList::GetAt")->data; }
    const TYPE& GetAt(POSITION position) const { return as_node(position, "CList::GetAt")->data; }
    void SetAt(POSITION pos, ARG_TYPE newElement) { as_node(pos, "CList::SetAt")->data = newElement; }
    void RemoveAt(POSITION position) { unlink(as_node(position, "CList::RemoveAt")); }
    POSITION InsertBefore(POSITION position, ARG_TYPE newElement) {
        if (position == nullptr)
            return AddHead(newElement);
        CNode* at = as_node(position, "CList::InsertBefore");
        return link(new CNode{nullptr, nullptr, TYPE(newElement)}, at->pPrev, at);
    }
    POSITION InsertAfter(POSITION position, ARG_TYPE newElement) {
        if (position == nullptr)
            return AddTail(newElement);
        CNode* at = as_node(position, "CList::InsertAfter");
        return link(new CNode{nullptr, nullptr, TYPE(newElement)}, at, at->pNext);
    }
    // Search starts after startAfter (or at the head); null when not found.
    POSITION Find(ARG_TYPE searchValue, POSITION startAfter = nullptr) const {
        CNode* node = startAfter == nullptr ? m_pHead : as_node(startAfter, "CList::Find")->pNext;
        for (; node != nullptr; node = node->pNext) {
            if (CompareElements(&node->data, &searchValue))
                return as_position(node);
        }
        return nullptr;
    }
    POSITION FindIndex(INT_PTR nIndex) const {
        if (nIndex < 0 || nIndex >= m_nCount)
            return nullptr;
        CNode* node = m_pHead;
        while (nIndex-- > 0)
            node = node->pNext;
        return as_position(node);
    }

private:
    static POSITION as_position(CNode* node) { return reinterpret_cast<POSITION>(node); }
    static CNode* as_node(POSITION pos, const char* operation) {
        if (pos == nullptr)
            mfc::detail::position_fault(operation);
        return reinterpret_cast<CNode*>(pos);
    }
    CNode* non_empty(const char* operation, bool head = true) const {
        if (m_nCount == 0)
            mfc::detail::position_fault(operation);
        return head ? m_pHead : m_pTail;
    }
    POSITION link(CNode* node, CNode* prev, CNode* next) {
        node->pPrev = prev;
        node->pNext = next;
        (prev != nullptr ? prev->pNext : m_pHead) = node;
        (next != nullptr ? next->pPrev : m_pTail) = node;
        ++m_nCount;
        return as_position(node);
    }
    void unlink(CNode* node) {
        (node->pPrev != nullptr ? node->pPrev->pNext : m_pHead) = node->pNext;
        (node->pNext != nullptr ? node->pNext->pPrev : m_pTail) = node->pPrev;
        delete node;
        --m_nCount;
    }

    CNode* m_pHead = nullptr;
    CNode* m_pTail = nullptr;
    INT_PTR m_nCount = 0;
};

// ---------------------------------------------------------------------------------------------------------
// Chained hash map. The bucket table is made on the first insertion and freed with the last entry;
// iteration runs by ascending bucket and, within a bucket, newest entry first.
template <class KEY, class ARG_KEY, class VALUE, class ARG_VALUE> class CMap : public CObject {
    struct CAssoc {
        CAssoc* pNext;
        UINT nHashValue; // bucket index
        KEY key;
        VALUE value;
    };

public:
    explicit CMap(INT_PTR nBlockSize = 10) { (void)nBlockSize; }
    CMap(const CMap&) = delete;
    CMap& operator=(const CMap&) = delete;
    ~CMap() override { RemoveAll(); }

    INT_PTR GetCount() const { return m_nCount; }
    INT_PTR GetSize() const { return m_nCount; }
    BOOL IsEmpty() const { return m_nCount == 0; }
    UINT GetHashTableSize() const { return m_nHashTableSize; }

    // Only while the map is empty; later calls are ignored so that entries are never lost.
    void InitHashTable(UINT hashSize, BOOL bAllocNow = TRUE) {
        if (m_nCount != 0 || hashSize == 0)
            return;
        m_pHashTable.reset();
        m_nHashTableSize = hashSize;
        if (bAllocNow)
            allocate_table();
    }

    BOOL Lookup(ARG_KEY key, VALUE& rValue) const {
        const CAssoc* assoc = find(key);
        if (assoc == nullptr)
            return FALSE;
        rValue = assoc->value;
        return TRUE;
    }
    VALUE& operator[](ARG_KEY key) {
        if (CAssoc* assoc = find(key))
            return assoc->value;
        if (!m_pHashTable)
            allocate_table();
        const UINT bucket = HashKey<ARG_KEY>(key) % m_nHashTableSize;
        CAssoc* assoc = new CAssoc{m_pHashTable[bucket], bucket, KEY(key), VALUE()};
        m_pHashTable[bucket] = assoc;
        ++m_nCount;
        return assoc->value;
    }
    void SetAt(ARG_KEY key, ARG_VALUE newValue) { (*this)[key] = newValue; }
    BOOL RemoveKey(ARG_KEY key) {
        if (!m_pHashTable)
            return FALSE;
        CAssoc** link = &m_pHashTable[HashKey<ARG_KEY>(key) % m_nHashTableSize];
        for (; *link != nullptr; link = &(*link)->pNext) {
            if (CompareElements(&(*link)->key, &key)) {
                CAssoc* gone = *link;
                *link = gone->pNext;
                delete gone;
                if (--m_nCount == 0)
                    RemoveAll();
                return TRUE;
            }
        }
        return FALSE;
    }
    void RemoveAll() {
        if (m_pHashTable) {
            for (UINT i = 0; i < m_nHashTableSize; ++i) {
                for (CAssoc* a = m_pHashTable[i]; a != nullptr;) {
                    CAssoc* next = a->pNext;
                    delete a;
                    a = next;
                }
            }
        }
        m_pHashTable.reset();
        m_nCount = 0;
    }

    POSITION GetStartPosition() const { return m_nCount == 0 ? nullptr : BEFORE_START_POSITION; }
    void GetNextAssoc(POSITION& rNextPosition, KEY& rKey, VALUE& rValue) const {
        if (rNextPosition == nullptr || !m_pHashTable)
            mfc::detail::position_fault("CMap::GetNextAssoc");
        CAssoc* assoc =
            rNextPosition == BEFORE_START_POSITION ? first_from(0) : reinterpret_cast<CAssoc*>(rNextPosition);
        if (assoc == nullptr)
            mfc::detail::position_fault("CMap::GetNextAssoc");
        CAssoc* next = assoc->pNext != nullptr ? assoc->pNext : first_from(assoc->nHashValue + 1);
        rNextPosition = reinterpret_cast<POSITION>(next);
        rKey = assoc->key;
        rValue = assoc->value;
    }

private:
    void allocate_table() {
        m_pHashTable = std::make_unique<CAssoc*[]>(m_nHashTableSize);
        std::fill(m_pHashTable.get(), m_pHashTable.get() + m_nHashTableSize, nullptr);
    }
    CAssoc* find(ARG_KEY key) const {
        if (!m_pHashTable)
            return nullptr;
        for (CAssoc* a = m_pHashTable[HashKey<ARG_KEY>(key) % m_nHashTableSize]; a != nullptr; a = a->pNext) {
            if (CompareElements(&a->key, &key))
                return a;
        }
        return nullptr;
    }
    CAssoc* first_from(UINT bucket) const {
        for (; bucket < m_nHashTableSize; ++bucket) {
            if (m_pHashTable[bucket] != nullptr)
                return m_pHashTable[bucket];
        }
        return nullptr;
    }

    std::unique_ptr<CAssoc*[]> m_pHashTable;
    UINT m_nHashTableSize = 17;
    INT_PTR m_nCount = 0;
};
