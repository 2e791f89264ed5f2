// Tests of the framework's files on sandboxed drives: opening with its causes of failure, reading,
// writing, seeking and lengths, duplicates and locks, the static rename, remove and status
// calls, the buffered file in text and binary mode, the cause mappings and the time value.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <memory>
#include <string>

#include "platform/afx/afx_file.h"
#include "platform/kernel/crt.h"
#include "platform/kernel/dosfile.h"
#include "platform/testing/sandbox_drives.h"

namespace {

// Runs the framework's plain and buffered files on DOS paths and checks the resulting bytes from
// the host side. ReadHost and WriteHost use standard streams instead of the framework, so a
// mistake in its writing cannot be hidden by a matching one in its reading. A test that writes
// through a file object closes it, or lets it go out of scope, before it compares host bytes, so
// that nothing is left in a buffer. Failures are told apart by their cause and, in places, by the
// system code kept with it. The last two tests check mappings and time values and need no drives.
class AfxFileTest : public testing::Test {
protected:
    // Gives the file's exact bytes, with no line end translation. A file that cannot be opened
    // gives an empty string, the same as an empty file.
    std::string ReadHost(LPCSTR dosPath) {
        std::ifstream in(sandbox_.Host(dosPath), std::ios::binary);
        return {std::istreambuf_iterator<char>(in), {}};
    }
    // Replaces any earlier contents. The temporary stream is destroyed at the end of the
    // statement, which flushes and closes it, so the test can open the file at once.
    void WriteHost(LPCSTR dosPath, const std::string& bytes) {
        std::ofstream(sandbox_.Host(dosPath), std::ios::binary) << bytes;
    }

    qvtest::SandboxDrives sandbox_;
};

TEST_F(AfxFileTest, CreateWriteSeekReadAndLength) {
    CFile file;
    ASSERT_TRUE(file.Open("C:\\data.bin", CFile::modeCreate | CFile::modeReadWrite));
    EXPECT_EQ(file.GetFilePath(), "C:\\data.bin");
    EXPECT_EQ(file.GetFileName(), "data.bin");
    file.Write("hello world", 11);
    EXPECT_EQ(file.GetPosition(), 11u);
    EXPECT_EQ(file.GetLength(), 11u);
    EXPECT_EQ(file.GetPosition(), 11u);  // GetLength keeps the position
    file.SeekToBegin();
    char buf[32] = {};
    // Asks for 32 bytes where 11 are left: a short count marks the end of the file and is not an
    // error.
    EXPECT_EQ(file.Read(buf, sizeof buf), 11u);
    EXPECT_EQ(std::string(buf, 11), "hello world");
    // Five back from the end of 11 bytes is position 6, the start of "world".
    EXPECT_EQ(file.Seek(-5, CFile::end), 6);
    EXPECT_EQ(file.Read(buf, 5), 5u);
    EXPECT_EQ(std::string(buf, 5), "world");
    file.Close();
    EXPECT_EQ(file.m_hFile, CFile::hFileNull);
    EXPECT_EQ(ReadHost("C:\\DATA.BIN"), "hello world");
}

TEST_F(AfxFileTest, WriteOfZeroBytesDoesNotCutTheFile) {
    WriteHost("C:\\keep.txt", "0123456789");
    CFile file("C:\\keep.txt", CFile::modeReadWrite);
    file.Seek(3, CFile::begin);
    // A DOS write of zero bytes cuts the file at the current position, so Write must not pass an
    // empty request on. If it did, "012" would be left here.
    file.Write("", 0);
    file.Close();
    EXPECT_EQ(ReadHost("C:\\keep.txt"), "0123456789");
}

TEST_F(AfxFileTest, SetLengthCutsAndExtends) {
    WriteHost("C:\\len.txt", "0123456789");
    CFile file("C:\\len.txt", CFile::modeReadWrite);
    file.SetLength(4);
    EXPECT_EQ(file.GetLength(), 4u);
    // Growing from 4 to 6 must give zero bytes, not bring back the old "45".
    file.SetLength(6);
    file.Close();
    // The explicit length 6 keeps the two zeros; without it the string would end after "0123".
    EXPECT_EQ(ReadHost("C:\\len.txt"), std::string("0123\0\0", 6));
}

TEST_F(AfxFileTest, CreateWithNoTruncateKeepsAnExistingFile) {
    WriteHost("C:\\old.txt", "abc");
    // With modeNoTruncate, creating opens an existing file as it is, so 3 bytes remain. The same
    // flags without it, further down, cut the file to 0.
    CFile file("C:\\old.txt", CFile::modeCreate | CFile::modeNoTruncate | CFile::modeReadWrite);
    EXPECT_EQ(file.GetLength(), 3u);
    file.Close();
    CFile again("C:\\old.txt", CFile::modeCreate | CFile::modeReadWrite);
    EXPECT_EQ(again.GetLength(), 0u);
}

// An open that must fail: cause is the framework's own code, osError the DOS code it was derived
// from.
struct OpenFailure {
    const char* path;
    UINT flags;
    int cause;
    LONG osError;
};

TEST_F(AfxFileTest, FailedOpensGiveTheirCauseAndDosCode) {
    WriteHost("C:\\ro.txt", "x");
    // Set after the contents are written. The file exists, so the read-write open fails on access
    // and not on a missing name.
    ASSERT_EQ(_dos_setfileattr("C:\\ro.txt", _A_RDONLY), 0u);
    // A missing directory gives 3 for reading and creating alike. Codes 3 and 15 both become
    // badPath, so only the DOS code tells a bad directory from a bad drive.
    const OpenFailure cases[] = {
        {"C:\\missing.txt", CFile::modeRead, CFileException::fileNotFound, 2},
        {"C:\\nodir\\a.txt", CFile::modeRead, CFileException::badPath, 3},
        {"C:\\nodir\\a.txt", CFile::modeCreate | CFile::modeWrite, CFileException::badPath, 3},
        {"C:\\ro.txt", CFile::modeReadWrite, CFileException::accessDenied, 5},
        {"Q:\\a.txt", CFile::modeRead, CFileException::badPath, 15},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        CFile file;
        CFileException error;
        // With an error object passed in, Open returns FALSE instead of throwing, and the file
        // keeps the null handle.
        EXPECT_FALSE(file.Open(c.path, c.flags, &error));
        EXPECT_EQ(error.m_cause, c.cause);
        EXPECT_EQ(error.m_lOsError, c.osError);
        EXPECT_EQ(file.m_hFile, CFile::hFileNull);
    }
}

TEST_F(AfxFileTest, ThrowingConstructorAndSharingViolation) {
    CFile first("C:\\shared.txt", CFile::modeCreate | CFile::modeReadWrite | CFile::shareExclusive);
    try {
        // The constructor has no error argument, so a refused open can only show up as an
        // exception. Denying nothing itself does not help the second opener, as the first handle
        // denies everyone.
        CFile second("C:\\shared.txt", CFile::modeRead | CFile::shareDenyNone);
        FAIL() << "opened a file held exclusively";
    } catch (const CFileException& e) {
        EXPECT_EQ(e.m_cause, CFileException::sharingViolation);
        EXPECT_EQ(e.m_lOsError, 32);
    }
}

TEST_F(AfxFileTest, DuplicateSharesTheFileAndClosesItsOwnHandle) {
    CFile file("C:\\dup.txt", CFile::modeCreate | CFile::modeReadWrite);
    file.Write("abcdef", 6);
    // Duplicate gives a heap object that the caller must delete, here through the unique_ptr.
    std::unique_ptr<CFile> copy(file.Duplicate());
    EXPECT_NE(copy->m_hFile, file.m_hFile);
    EXPECT_EQ(copy->GetFilePath(), file.GetFilePath());
    // Sets the position explicitly, since six bytes were just written; offsets 2 and 3 hold "cd".
    copy->Seek(2, CFile::begin);
    char buf[2];
    EXPECT_EQ(copy->Read(buf, 2), 2u);
    EXPECT_EQ(std::string(buf, 2), "cd");
    copy.reset();
    EXPECT_EQ(file.GetLength(), 6u);  // the original handle is still open
}

TEST_F(AfxFileTest, LockedRangeRefusesAnotherHandle) {
    // Both handles must deny nothing, or the second open would fail before any lock was tried.
    CFile a("C:\\lock.txt", CFile::modeCreate | CFile::modeReadWrite | CFile::shareDenyNone);
    a.Write("0123456789", 10);
    CFile b("C:\\lock.txt", CFile::modeReadWrite | CFile::shareDenyNone);
    // Covers offsets 2 to 5, so the single byte at 3 that the other handle asks for lies inside.
    a.LockRange(2, 4);
    try {
        b.LockRange(3, 1);
        FAIL() << "locked an overlapping range";
    } catch (const CFileException& e) {
        EXPECT_EQ(e.m_cause, CFileException::lockViolation);
    }
    // The unlock names the same start and length as the lock; after it the request refused above
    // succeeds.
    a.UnlockRange(2, 4);
    EXPECT_NO_THROW(b.LockRange(3, 1));
}

TEST_F(AfxFileTest, OperationsOnAClosedFileThrowInvalidFile) {
    CFile file;
    char c;
    try {
        // The file was never opened. Throwing keeps this apart from a count of 0, which would look
        // like the end of a file.
        file.Read(&c, 1);
        FAIL() << "read from a closed file";
    } catch (const CFileException& e) {
        EXPECT_EQ(e.m_cause, CFileException::invalidFile);
    }
    EXPECT_NO_THROW(file.Close());  // closing twice is harmless
}

TEST_F(AfxFileTest, RenameRefusesAnExistingTargetAndRemoveDeletes) {
    WriteHost("C:\\a.txt", "a");
    WriteHost("C:\\b.txt", "b");
    try {
        // The target differs from b.txt in case only and is the same DOS file, so the rename must
        // be refused and not replace it.
        CFile::Rename("C:\\a.txt", "C:\\B.TXT");
        FAIL() << "renamed onto an existing file";
    } catch (const CFileException& e) {
        EXPECT_EQ(e.m_cause, CFileException::accessDenied);
    }
    EXPECT_EQ(ReadHost("C:\\b.txt"), "b");
    // Works only if the refused rename left the source in place.
    CFile::Rename("C:\\a.txt", "C:\\c.txt");
    EXPECT_EQ(ReadHost("C:\\c.txt"), "a");
    CFile::Remove("C:\\c.txt");
    CFileStatus status;
    // A missing name is an ordinary FALSE here, while Remove below throws for it.
    EXPECT_FALSE(CFile::GetStatus("C:\\c.txt", status));
    EXPECT_THROW(CFile::Remove("C:\\c.txt"), CFileException);
}

TEST_F(AfxFileTest, GetStatusLooksUpANameNotAPattern) {
    WriteHost("C:\\Mixed.Txt", "12345");
    ASSERT_EQ(_dos_mkdir("C:\\SUB"), 0u);
    CFileStatus status;
    ASSERT_TRUE(CFile::GetStatus("c:\\mixed.txt", status));
    EXPECT_EQ(status.m_size, 5);
    EXPECT_EQ(std::string(status.m_szFullName), "c:\\mixed.txt");  // as given, made absolute
    EXPECT_EQ(status.m_attribute & CFile::directory, 0);
    EXPECT_GT(status.m_mtime.GetTime(), 0);
    // A directory search would match this pattern to Mixed.Txt and report a file the caller did
    // not name, so wildcards must fail.
    EXPECT_FALSE(CFile::GetStatus("C:\\*.txt", status));
    EXPECT_FALSE(CFile::GetStatus("C:\\mixed.tx?", status));
    ASSERT_TRUE(CFile::GetStatus("C:\\sub", status));
    EXPECT_NE(status.m_attribute & CFile::directory, 0);
}

TEST_F(AfxFileTest, SetStatusGivesAReadOnlyFileItsTimeAndKeepsTheBit) {
    WriteHost("C:\\t.txt", "x");
    CFileStatus status;
    ASSERT_TRUE(CFile::GetStatus("C:\\t.txt", status));
    // DOS file times count seconds in steps of two, so the even values used in this test come back
    // unchanged.
    status.m_mtime = CTime(2001, 2, 3, 4, 5, 6);
    // Time and read-only bit are asked for together. The time must be set while the file can still
    // be written, so here the bit goes on last.
    status.m_attribute = CFile::readOnly;
    CFile::SetStatus("C:\\t.txt", status);
    CFileStatus after;
    ASSERT_TRUE(CFile::GetStatus("C:\\t.txt", after));
    EXPECT_EQ(after.m_mtime, CTime(2001, 2, 3, 4, 5, 6));
    EXPECT_EQ(after.m_attribute & CFile::readOnly, CFile::readOnly);
    // And back: the bit must go first so that the time can be set.
    status.m_mtime = CTime(1999, 12, 31, 23, 59, 58);
    status.m_attribute = CFile::normal;
    CFile::SetStatus("C:\\t.txt", status);
    ASSERT_TRUE(CFile::GetStatus("C:\\t.txt", after));
    EXPECT_EQ(after.m_mtime, CTime(1999, 12, 31, 23, 59, 58));
    EXPECT_EQ(after.m_attribute & CFile::readOnly, 0);
    EXPECT_THROW(CFile::SetStatus("C:\\none.txt", status), CFileException);
}

TEST_F(AfxFileTest, TextStreamWritesAndReadsDosLineEnds) {
    {
        // The inner block ends the writer's life, which flushes and closes the file before its
        // bytes are compared.
        CStdioFile out("C:\\lines.txt", CFile::modeCreate | CFile::modeWrite | CFile::typeText);
        // Text mode writes each \n as \r\n, so the 13 characters of both calls become 15 bytes.
        out.WriteString("one\ntwo\n");
        out.WriteString("three");
    }
    EXPECT_EQ(ReadHost("C:\\lines.txt"), "one\r\ntwo\r\nthree");
    CStdioFile in("C:\\lines.txt", CFile::modeRead | CFile::typeText);
    char buf[16];
    // This form keeps the \n in the buffer; the std::string form below drops it.
    ASSERT_NE(in.ReadString(buf, sizeof buf), nullptr);
    EXPECT_STREQ(buf, "one\n");
    std::string line;
    EXPECT_TRUE(in.ReadString(line));
    EXPECT_EQ(line, "two");
    // The last line has no line end but still counts as a line; only the next call reports the
    // end.
    EXPECT_TRUE(in.ReadString(line));
    EXPECT_EQ(line, "three");
    EXPECT_FALSE(in.ReadString(line));
    EXPECT_EQ(in.ReadString(buf, sizeof buf), nullptr);
}

TEST_F(AfxFileTest, BinaryStreamKeepsBytesAndCutsLongLines) {
    {
        // Without a type flag the stream is binary: the \r\n goes out as it is and does not become
        // \r\r\n.
        CStdioFile out("C:\\bin.dat", CFile::modeCreate | CFile::modeWrite);
        out.WriteString("ab\r\ncdefgh");
    }
    EXPECT_EQ(ReadHost("C:\\bin.dat"), "ab\r\ncdefgh");
    CStdioFile in("C:\\bin.dat", CFile::modeRead | CFile::typeBinary);
    EXPECT_EQ(in.GetLength(), 10u);
    // Room for three characters and the closing zero. The first read stops at "ab\r" because the
    // buffer is full, the second at the \n.
    char buf[4];
    ASSERT_NE(in.ReadString(buf, sizeof buf), nullptr);
    EXPECT_STREQ(buf, "ab\r");
    ASSERT_NE(in.ReadString(buf, sizeof buf), nullptr);
    EXPECT_STREQ(buf, "\n");
    // 10 - 2 = 8. Anything the stream has read ahead must be dropped, or the next read would go on
    // at "c" instead of "g".
    EXPECT_EQ(in.Seek(-2, CFile::end), 8);
    EXPECT_EQ(in.Read(buf, 4), 2u);
    EXPECT_EQ(std::string(buf, 2), "gh");
    // These calls are refused with a class of their own, so a handler for CFileException does not
    // catch them.
    EXPECT_THROW(in.Duplicate(), CNotSupportedException);
    EXPECT_THROW(in.LockRange(0, 1), CNotSupportedException);
}

TEST_F(AfxFileTest, ReadWriteStreamAppendsAfterSeekingToEnd) {
    WriteHost("C:\\rw.txt", "abc");
    CStdioFile file("C:\\rw.txt", CFile::modeReadWrite);
    file.SeekToEnd();
    file.Write("de", 2);
    // A C stream needs a seek or a flush between writing and reading; this seek also makes the two
    // new bytes readable.
    file.SeekToBegin();
    char buf[8];
    EXPECT_EQ(file.Read(buf, sizeof buf), 5u);
    EXPECT_EQ(std::string(buf, 5), "abcde");
    // Cuts the file after the stream has read all of it; closing must not bring back any byte
    // beyond the second.
    file.SetLength(2);
    EXPECT_EQ(file.GetLength(), 2u);
    file.Close();
    EXPECT_EQ(ReadHost("C:\\rw.txt"), "ab");
}

TEST(FileExceptionTest, DosCodesAndErrnoMapToCauses) {
    // Several codes can share a cause, as 5 and 80 do, and 1 falls back to generic. The cause
    // therefore cannot be turned back into the code.
    const struct {
        LONG code;
        int cause;
    } dos[] = {{0, CFileException::none},
               {2, CFileException::fileNotFound},
               {3, CFileException::badPath},
               {4, CFileException::tooManyOpenFiles},
               {5, CFileException::accessDenied},
               {6, CFileException::invalidFile},
               {16, CFileException::removeCurrentDir},
               {18, CFileException::directoryFull},
               {25, CFileException::badSeek},
               {30, CFileException::hardIO},
               {32, CFileException::sharingViolation},
               {33, CFileException::lockViolation},
               {38, CFileException::endOfFile},
               {112, CFileException::diskFull},
               {80, CFileException::accessDenied},
               {1, CFileException::generic}};
    for (const auto& c : dos)
        EXPECT_EQ(CFileException::OsErrorToException(c.code), c.cause) << c.code;
    // These values are numbered separately from the DOS codes above, so each kind must go to its
    // own mapping function.
    const struct {
        int errnum;
        int cause;
    } errnos[] = {{crt::DOS_ENOENT, CFileException::fileNotFound},
                  {crt::DOS_EACCES, CFileException::accessDenied},
                  {crt::DOS_EBADF, CFileException::invalidFile},
                  {crt::DOS_EMFILE, CFileException::tooManyOpenFiles},
                  {crt::DOS_ENOSPC, CFileException::diskFull},
                  {crt::DOS_EDEADLOCK, CFileException::sharingViolation},
                  {crt::DOS_EEXIST, CFileException::generic}};
    for (const auto& c : errnos)
        EXPECT_EQ(CFileException::ErrnoToException(c.errnum), c.cause) << c.errnum;
    // Code 0 means success, so a result can be passed in without a test first.
    EXPECT_NO_THROW(CFileException::ThrowOsError(0));
    try {
        CFileException::ThrowErrno(crt::DOS_ENOSPC);
        FAIL();
    } catch (const CException& e) {
        // Caught as the base class, as a general handler would do; the cast then reaches the
        // cause.
        const auto* fe = dynamic_cast<const CFileException*>(&e);
        ASSERT_NE(fe, nullptr);
        EXPECT_EQ(fe->m_cause, CFileException::diskFull);
        // After ThrowErrno this field holds the errno value itself, not a DOS code.
        EXPECT_EQ(fe->m_lOsError, crt::DOS_ENOSPC);
    }
}

TEST(TimeTest, PartsAndDosFormRoundTrip) {
    const CTime t(1997, 6, 30, 13, 45, 22);
    EXPECT_EQ(t.GetYear(), 1997);
    EXPECT_EQ(t.GetMonth(), 6);
    EXPECT_EQ(t.GetDay(), 30);
    EXPECT_EQ(t.GetHour(), 13);
    EXPECT_EQ(t.GetMinute(), 45);
    EXPECT_EQ(t.GetSecond(), 22);
    // Days count from 1 for Sunday.
    EXPECT_EQ(t.GetDayOfWeek(), 2);  // a Monday
    // The year is stored as years since 1980, 1997 - 1980 = 17, above four bits of month and five
    // of day.
    EXPECT_EQ(t.GetDosDate(), (17 << 9) | (6 << 5) | 30);
    // Seconds are stored halved, 22 / 2 = 11. An odd second would not survive the round trip
    // below.
    EXPECT_EQ(t.GetDosTime(), (13 << 11) | (45 << 5) | 11);
    EXPECT_EQ(CTime(t.GetDosDate(), t.GetDosTime()), t);
    EXPECT_LT(CTime(1970, 1, 2, 0, 0, 0), t);
    // A DOS date cannot go below 1980, so 1975 gives year field 0 with month 1 and day 1, not a
    // negative year.
    EXPECT_EQ(CTime(1975, 1, 1, 0, 0, 0).GetDosDate(), (1 << 5) | 1);
}

}  // namespace
