// Named collections of pointers, objects, strings and words, over the template collections.
#pragma once

#include "mfc/afx_string.h"
#include "mfc/afx_templ.h"

#define VQ_DECLARE_COLLECTION(name, ...)                                                                     \
    class name : public __VA_ARGS__ {                                                                        \
        DECLARE_DYNAMIC(name)                                                                                \
        using Base = __VA_ARGS__;                                                                            \
                                                                                                             \
    public:                                                                                                  \
        using Base::Base;                                                                                    \
    }

VQ_DECLARE_COLLECTION(CPtrArray, CArray<void*, void*>);
VQ_DECLARE_COLLECTION(CObArray, CArray<CObject*, CObject*>);
VQ_DECLARE_COLLECTION(CStringArray, CArray<CString, const CString&>);
VQ_DECLARE_COLLECTION(CByteArray, CArray<BYTE, BYTE>);
VQ_DECLARE_COLLECTION(CWordArray, CArray<WORD, WORD>);
VQ_DECLARE_COLLECTION(CDWordArray, CArray<DWORD, DWORD>);
VQ_DECLARE_COLLECTION(CUIntArray, CArray<UINT, UINT>);

VQ_DECLARE_COLLECTION(CPtrList, CList<void*, void*>);
VQ_DECLARE_COLLECTION(CObList, CList<CObject*, CObject*>);
VQ_DECLARE_COLLECTION(CStringList, CList<CString, const CString&>);

VQ_DECLARE_COLLECTION(CMapPtrToPtr, CMap<void*, void*, void*, void*>);
VQ_DECLARE_COLLECTION(CMapPtrToWord, CMap<void*, void*, WORD, WORD>);
VQ_DECLARE_COLLECTION(CMapWordToPtr, CMap<WORD, WORD, void*, void*>);
VQ_DECLARE_COLLECTION(CMapWordToOb, CMap<WORD, WORD, CObject*, CObject*>);
VQ_DECLARE_COLLECTION(CMapStringToPtr, CMap<CString, LPCTSTR, void*, void*>);
VQ_DECLARE_COLLECTION(CMapStringToOb, CMap<CString, LPCTSTR, CObject*, CObject*>);
VQ_DECLARE_COLLECTION(CMapStringToString, CMap<CString, LPCTSTR, CString, LPCTSTR>);

#undef VQ_DECLARE_COLLECTION
