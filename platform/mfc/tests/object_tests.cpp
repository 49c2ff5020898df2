// Run-time classes, dynamic creation by name, and the exception family.
#include <afx.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <memory>
#include <stdexcept>

namespace {

class CShapeBase : public CObject {
    DECLARE_DYNAMIC(CShapeBase)
};
class CBoxShape : public CShapeBase {
    DECLARE_DYNCREATE(CBoxShape)
public:
    int m_sides = 4;
};
class CRoundBox : public CBoxShape {
    DECLARE_DYNCREATE(CRoundBox)
};
// Derived without its own declaration: it reports its base's class.
class CUndeclaredBox : public CBoxShape {};

IMPLEMENT_DYNAMIC(CShapeBase, CObject)
IMPLEMENT_DYNCREATE(CBoxShape, CShapeBase)
IMPLEMENT_DYNCREATE(CRoundBox, CBoxShape)

TEST(RuntimeClass, IsKindOfWalksTheBaseChain) {
    CRoundBox round;
    CBoxShape box;
    CUndeclaredBox undeclared;
    struct Case {
        const char* what;
        const CObject* object;
        CRuntimeClass* cls;
        bool expected;
    } cases[] = {
        {"object is itself", &round, RUNTIME_CLASS(CRoundBox), true},
        {"object is its base", &round, RUNTIME_CLASS(CShapeBase), true},
        {"every object is a CObject", &box, RUNTIME_CLASS(CObject), true},
        {"base is not its derived", &box, RUNTIME_CLASS(CRoundBox), false},
        {"unrelated class", &box, RUNTIME_CLASS(CException), false},
        {"undeclared class answers as its base", &undeclared, RUNTIME_CLASS(CBoxShape), true},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.object->IsKindOf(c.cls) != FALSE, c.expected) << c.what;
    EXPECT_STREQ(undeclared.GetRuntimeClass()->m_lpszClassName, "CBoxShape");
}

TEST(RuntimeClass, DowncastsCheckTheClass) {
    CRoundBox round;
    CBoxShape box;
    CObject* p = &round;
    EXPECT_EQ(DYNAMIC_DOWNCAST(CBoxShape, p), &round);
    p = &box;
    EXPECT_EQ(DYNAMIC_DOWNCAST(CRoundBox, p), nullptr);
    EXPECT_EQ(DYNAMIC_DOWNCAST(CRoundBox, static_cast<CObject*>(nullptr)), nullptr);
    EXPECT_EQ(STATIC_DOWNCAST(CShapeBase, p), &box);
    EXPECT_THROW(STATIC_DOWNCAST(CRoundBox, p), std::logic_error);
}

TEST(RuntimeClass, CreatesRegisteredClassesByName) {
    std::unique_ptr<CObject> made(CRuntimeClass::CreateObject("CRoundBox"));
    ASSERT_NE(made, nullptr);
    EXPECT_TRUE(made->IsKindOf(RUNTIME_CLASS(CRoundBox)));
    EXPECT_EQ(static_cast<CBoxShape*>(made.get())->m_sides, 4);

    EXPECT_EQ(CRuntimeClass::FromName("CBoxShape"), RUNTIME_CLASS(CBoxShape));
    // Framework classes are registered too.
    EXPECT_NE(CRuntimeClass::FromName("CMemFile"), nullptr);
    // Known but not creatable, unknown, and null names give nothing.
    EXPECT_EQ(CRuntimeClass::CreateObject("CShapeBase"), nullptr);
    EXPECT_EQ(CRuntimeClass::CreateObject("CNoSuchClass"), nullptr);
    EXPECT_EQ(CRuntimeClass::CreateObject(nullptr), nullptr);
}

TEST(Exceptions, ThrownByValueAndCaughtAsBaseOrStdException) {
    try {
        AfxThrowFileException(CFileException::diskFull, 112, "C:\\data\\plan.qvp");
    } catch (CException& e) {
        auto* fe = DYNAMIC_DOWNCAST(CFileException, &e);
        ASSERT_NE(fe, nullptr);
        EXPECT_EQ(fe->m_cause, CFileException::diskFull);
        EXPECT_EQ(fe->m_lOsError, 112);
        EXPECT_NE(std::strstr(e.what(), "plan.qvp"), nullptr) << e.what();
    }
    EXPECT_THROW(AfxThrowArchiveException(CArchiveException::endOfFile), std::exception);
    EXPECT_THROW(AfxThrowUserException(), CUserException);
    EXPECT_THROW(AfxThrowMemoryException(), CMemoryException);
}

TEST(Exceptions, ErrorMessageIsCutToTheBufferAndTerminated) {
    const CArchiveException e(CArchiveException::endOfFile, "archive.bin");
    char small[8];
    std::memset(small, 'x', sizeof small);
    UINT help = 99;
    EXPECT_TRUE(e.GetErrorMessage(small, sizeof small, &help));
    EXPECT_EQ(std::strlen(small), sizeof small - 1);
    EXPECT_EQ(help, 0u);
    char none[16];
    EXPECT_FALSE(CUserException().GetErrorMessage(none, sizeof none));
    EXPECT_STREQ(none, "");
}

TEST(Exceptions, ErrnoMapsToFileCauses) {
    const struct {
        int err;
        int cause;
    } cases[] = {
        {0, CFileException::none},
        {ENOENT, CFileException::fileNotFound},
        {EACCES, CFileException::accessDenied},
        {ENOSPC, CFileException::diskFull},
        {EMFILE, CFileException::tooManyOpenFiles},
        {ENOTDIR, CFileException::badPath},
        {EWOULDBLOCK, CFileException::sharingViolation},
        {EPIPE, CFileException::generic},
    };
    for (const auto& c : cases)
        EXPECT_EQ(CFileException::ErrnoToException(c.err), c.cause) << "errno " << c.err;
}

} // namespace
