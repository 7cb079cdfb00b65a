/*
 * Drives Maux's file transfer functions against an emulated instrument reached through EmuLink,
 * covering upload, download, MS-DOS time packing, the configuration-file chain and the transfer
 * report text. Each test builds a TransferLink, puts files and faults into the emulator, and calls
 * UploadFile, Fetch, DownloadFile or DownloadConfigFiles. It then compares the return codes, the
 * emulator's log of codes seen, and the local or server files. ChunkSize is a global shared by
 * every test, so TransferLink sets it on construction and again on destruction. Fault tables
 * either build a fresh link per case or reset TEmuFaults before applying the next fault.
 */
#include "core/Maux.h"

#include "core/RS232.h"
#include "support/EmuLink.h"
#include "support/TempHome.h"

#include <QBuffer>
#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>

#include <gtest/gtest.h>

#include <algorithm>
#include <sys/inotify.h>
#include <unistd.h>

namespace {

// 2011-03-05 14:07:32 in the packed MS-DOS form.
constexpr uint32_t SomeDosTime = 0x3E6570F0;

// Fills n bytes with (i * 7 + 0x80) mod 256, so i = 0 gives 0x80, i = 1 gives 0x87 and i = 19
// wraps to 0x05; the content depends only on the length, so a size alone rebuilds the expected
// bytes.
TEmuBytes Pattern(std::size_t n) {
    TEmuBytes b(n);
    for (std::size_t i = 0; i < n; ++i)
        b[i] = static_cast<uint8_t>((i * 7 + 0x80) & 0xFF); // 0x80 shows up often
    return b;
}

std::string AsText(const TEmuBytes& b) {
    return std::string(b.begin(), b.end());
}

int Count(const std::vector<int>& v, int x) {
    return static_cast<int>(std::count(v.begin(), v.end(), x));
}

// The emulator's link with small chunks, so a few hundred bytes make
// several of them.
struct TransferLink : EmuLink {
    // The 64-byte size goes into the global ChunkSize read by the transfer code and is also handed
    // to the link through SendChunkSize, so 300 bytes take five chunks.
    explicit TransferLink(double scale = 1.0) : EmuLink(scale, 800) {
        ChunkSize = 64;
        SendChunkSize(ChunkSize);
    }
    // ChunkSize outlives the link, so it is set to 1018 here; otherwise later tests would run with
    // 64, or with the 0 that one test sets.
    ~TransferLink() { ChunkSize = 1018; }
};

// Both directions go through local time, so the expected value is built with Qt::LocalTime rather
// than UTC.
TEST(MauxDosTime, PacksLocalDateAndTime) {
    const QDateTime t(QDate(2011, 3, 5), QTime(14, 7, 32), Qt::LocalTime);
    EXPECT_EQ(DosDateTimeFromMs(t.toMSecsSinceEpoch()), SomeDosTime);
    EXPECT_EQ(MsFromDosDateTime(SomeDosTime), t.toMSecsSinceEpoch());
    // Odd seconds fall to the even second below.
    EXPECT_EQ(DosDateTimeFromMs(t.addSecs(1).toMSecsSinceEpoch()), SomeDosTime);
    EXPECT_EQ(MsFromDosDateTime(0), -1); // day 0 is no date
}

// --- Upload -----------------------------------------------------------------

TEST(MauxUpload, FilesArriveWholeInFullChunksOnly) {
    TransferLink link;
    // Sizes cover the edges of a 64-byte chunk: empty, one byte, exactly one chunk, one byte over,
    // and several chunks.
    for (std::size_t size : {0, 1, 64, 65, 300}) {
        const TEmuBytes data = Pattern(size);
        const std::string local = link.Home().WriteFile("up.cfg", AsText(data));
        // Cleared so each size's ChunkEnd count covers only its own upload.
        link.Emu().ClearCodesSeen();
        ASSERT_EQ(UploadFile(local, "C:\\SRV\\UP.CFG"), 0) << size << "\n" << link.Emu().Log();
        const auto f = link.Emu().File("C:\\SRV\\UP.CFG");
        ASSERT_TRUE(f.has_value());
        EXPECT_EQ(f->Data, data) << size;
        EXPECT_EQ(f->DosTime, LocalFileInfo(local).DosTime);
        EXPECT_EQ(f->Attr, 0x20);
        // The count is the size rounded up to chunks: 0 bytes give 0, 1 and 64 give 1, 65 gives 2,
        // and 300 gives (300 + 63) / 64 = 5, so no empty trailing chunk is sent.
        EXPECT_EQ(Count(link.Emu().CodesSeen(), Cmd::ChunkEnd), static_cast<int>((size + 63) / 64))
            << size;
    }
}

TEST(MauxUpload, EachFaultHasItsResult) {
    // 300 bytes go as five chunks of 64 bytes at most.
    struct Case {
        const char* name;
        std::function<void(TEmuFaults&)> fault;
        int32_t result;
        int chunksSent;
        bool fileEndSent;
    };
    // The counts follow from the faults with zero-based chunks. Two re-sends of chunk 1 give 5 + 2
    // = 7. A third request ends after chunk 0 plus three sends of chunk 1, which makes 4. Disk
    // full at chunk 2 stops after chunks 0 to 2. FileEnd goes out only in the cases where all five
    // chunks went out.
    const Case cases[] = {
        {"chunk asked again twice", [](TEmuFaults& f) { f.ResendChunk = 1, f.ResendTimes = 2; }, 0,
         7, true},
        // Nothing more goes out after a chunk the server did not take.
        {"chunk asked again three times",
         [](TEmuFaults& f) { f.ResendChunk = 1, f.ResendTimes = 3; }, 8, 4, false},
        {"disk full", [](TEmuFaults& f) { f.DiskFullAtChunk = 2; }, 10, 3, false},
        {"server aborts", [](TEmuFaults& f) { f.AbortAtChunk = 0; }, 8, 1, false},
        {"link dies after a chunk", [](TEmuFaults& f) { f.DieAfterChunk = 1; }, 8, 2, false},
        {"no answer to the file name", [](TEmuFaults& f) { f.Silent[21] = -1; }, 7, 0, false},
        {"no such folder on the server", [](TEmuFaults& f) { f.Status[22] = 13; }, 13, 0, false},
        {"closing block unanswered", [](TEmuFaults& f) { f.Silent[24] = -1; }, 7, 5, true},
        {"closing block refused", [](TEmuFaults& f) { f.Status[24] = 8; }, 8, 5, true},
    };
    for (const auto& c : cases) {
        // A fresh link per case keeps faults and server files from carrying over; scale 0.5 halves
        // every wait.
        TransferLink link(0.5); // a silence costs 1000 ms
        const TEmuBytes data = Pattern(300);
        const std::string local = link.Home().WriteFile("up.cfg", AsText(data));
        link.Emu().WithFaults(c.fault);
        QElapsedTimer t;
        t.start();
        EXPECT_EQ(UploadFile(local, "C:\\SRV\\UP.CFG"), c.result) << c.name << "\n"
                                                                  << link.Emu().Log();
        // With a silence costing 1000 ms, the bound shows that each fault ends the upload instead
        // of waiting through further silences.
        EXPECT_LT(t.elapsed(), 2500) << c.name;
        const auto codes = link.Emu().CodesSeen();
        EXPECT_EQ(Count(codes, Cmd::ChunkEnd), c.chunksSent) << c.name;
        EXPECT_EQ(Count(codes, Cmd::FileEnd) > 0, c.fileEndSent) << c.name;
        // Content is compared only on success, the one case where the whole file must be on the
        // server.
        if (c.result == 0) {
            EXPECT_EQ(link.Emu().File("C:\\SRV\\UP.CFG")->Data, data) << c.name;
        }
    }
}

TEST(MauxUpload, AMissingLocalFileSendsNothing) {
    TransferLink link;
    link.Emu().ClearCodesSeen();
    // A path with no file returns 13 before anything goes out on the link.
    EXPECT_EQ(UploadFile(link.Home().Path() + "/nothing.cfg", "C:\\SRV\\X.CFG"), 13);
    EXPECT_TRUE(link.Emu().CodesSeen().empty());
}

TEST(MauxUpload, AChunkSizeOfZeroStillMovesFilesAndTables) {
    TransferLink link;
    // Set after the link is built, so it overrides TransferLink's 64 until the destructor sets
    // 1018 again.
    ChunkSize = 0; // would send empty chunks for ever
    const TEmuBytes data = Pattern(5);
    const std::string local = link.Home().WriteFile("up.cfg", AsText(data));
    ASSERT_EQ(UploadFile(local, "C:\\SRV\\UP.CFG"), 0) << link.Emu().Log();
    EXPECT_EQ(link.Emu().File("C:\\SRV\\UP.CFG")->Data, data);

    const std::vector<int32_t> table = {1000000, 2000000};
    ASSERT_EQ(SendFreTable(table.data(), 2), 0) << link.Emu().Log();
    EXPECT_EQ(link.Emu().FreTable(), table);
}

// --- Download -----------------------------------------------------------------

// Opens the remote file and receives it into memory: the transfer's result.
int32_t Fetch(const std::string& remote, QBuffer& into, TFileInfoBlock& info) {
    // The buffer is opened before the command so ReceiveFile can write into it; a nonzero OpenFile
    // result is returned without receiving anything.
    into.open(QIODevice::WriteOnly);
    const int32_t r = SendTextCommand(Cmd::OpenFile, remote);
    return r != 0 ? r : ReceiveFile(into, info);
}

TEST(MauxDownload, FilesArriveWholeWithTheirDate) {
    TransferLink link;
    for (std::size_t size : {0, 1, 64, 65, 300}) {
        const TEmuBytes data = Pattern(size);
        // Attribute 0x21 and SomeDosTime are stored with the file so that info can be checked to
        // carry both back along with the size.
        link.Emu().PutFile("C:\\SRV\\SDET.CFG", {data, SomeDosTime, 0x21});
        QBuffer buf;
        TFileInfoBlock info;
        ASSERT_EQ(Fetch("C:\\SRV\\SDET.CFG", buf, info), 0) << size << "\n" << link.Emu().Log();
        EXPECT_EQ(AsText(data), buf.data().toStdString()) << size;
        EXPECT_EQ(info.Size, static_cast<int32_t>(size));
        EXPECT_EQ(info.DosTime, SomeDosTime);
        EXPECT_EQ(info.Attr, 0x21);
    }
}

TEST(MauxDownload, BadChunksAreAskedAgainThenAborted) {
    struct Case {
        int corruptTimes;
        int32_t result;
        std::vector<int> statuses;
    };
    // One emulator status per chunk answer. With two corruptions, chunk 1 gets two 41s and is then
    // taken: 1 + 2 + 4 = 7 entries. With four, the third 41 is followed by 1 and the fetch returns
    // 8, so the fourth corruption is never reached.
    const Case cases[] = {
        {2, 0, {0, 41, 41, 0, 0, 0, 0}},
        {4, 8, {0, 41, 41, 41, 1}},
    };
    for (const auto& c : cases) {
        TransferLink link;
        link.Emu().PutFile("C:\\SRV\\RFL.CAL", {Pattern(300), SomeDosTime, 0x20});
        link.Emu().WithFaults([&](TEmuFaults& f) {
            f.CorruptChunk = 1;
            f.CorruptTimes = c.corruptTimes;
        });
        QBuffer buf;
        TFileInfoBlock info;
        QElapsedTimer t;
        t.start();
        EXPECT_EQ(Fetch("C:\\SRV\\RFL.CAL", buf, info), c.result) << link.Emu().Log();
        // The last statuses can reach the emulator after Fetch has returned, so this waits up to
        // 1000 ms for as many as expected.
        link.Emu().WaitUntil(
            [&] { return link.Emu().DownloadStatuses().size() >= c.statuses.size(); }, 1000);
        EXPECT_EQ(link.Emu().DownloadStatuses(), c.statuses);
        EXPECT_LT(t.elapsed(), 1500); // an abort does not wait for the long time-out
    }
}

TEST(MauxDownload, LinkFaultsEndWithinTheirTimeOut) {
    struct Case {
        const char* name;
        std::function<void(TEmuFaults&)> fault;
        int32_t result;
    };
    // A closing block with a different size gives 8, and a silent or hung-up link gives 30. A
    // flood past RxBufSize and a 300 ms wait before the first chunk still finish with 0.
    const Case cases[] = {
        {"closing block announces another size", [](TEmuFaults& f) { f.SizeLie = 1; }, 8},
        {"link goes silent mid-transfer", [](TEmuFaults& f) { f.DieAfterChunk = 1; }, 30},
        {"line hung up mid-transfer",
         [](TEmuFaults& f) { f.DieAfterChunk = 1, f.DieByHangUp = true; }, 30},
        {"a stream longer than the buffer", [](TEmuFaults& f) { f.FloodBytes = RxBufSize + 10; },
         0},
        {"slow first chunk", [](TEmuFaults& f) { f.DelayMs[27] = 300; }, 0},
    };
    for (const auto& c : cases) {
        TransferLink link;
        // The limit is set anew for each case on its fresh link.
        SetDownloadLimit(1200);
        const TEmuBytes data = Pattern(300);
        link.Emu().PutFile("C:\\SRV\\GEN.CFG", {data, SomeDosTime, 0x20});
        link.Emu().WithFaults(c.fault);
        QBuffer buf;
        TFileInfoBlock info;
        QElapsedTimer t;
        t.start();
        EXPECT_EQ(Fetch("C:\\SRV\\GEN.CFG", buf, info), c.result) << c.name << "\n"
                                                                  << link.Emu().Log();
        // Bounded, with room for a busy machine: the limit plus one read time-out.
        EXPECT_LT(t.elapsed(), 5000) << c.name;
        if (c.result == 0) {
            EXPECT_EQ(buf.data().toStdString(), AsText(data)) << c.name;
        }
    }
}

TEST(MauxDownload, ATransferStillFlowingMayOutlastTheLimit) {
    TransferLink link;
    SetDownloadLimit(300);
    // Five chunks, each 200 ms after the last: well past the limit, but no
    // read ever times out.
    const TEmuBytes data = Pattern(300);
    link.Emu().PutFile("C:\\SRV\\RFL.CAL", {data, SomeDosTime, 0x20});
    link.Emu().WithFaults([](TEmuFaults& f) { f.ChunkPauseMs = 200; });
    QBuffer buf;
    TFileInfoBlock info;
    ASSERT_EQ(Fetch("C:\\SRV\\RFL.CAL", buf, info), 0) << link.Emu().Log();
    EXPECT_EQ(buf.data().toStdString(), AsText(data));
}

// Reads and checks files by plain name within one local folder.
struct LocalFiles {
    std::string dir;
    explicit LocalFiles(const std::string& d) : dir(d) {}
    std::string Path(const std::string& n) const { return dir + "/" + n; }
    std::string Read(const std::string& n) const { return ReadWholeFile(Path(n)); }
    bool Exists(const std::string& n) const {
        return QFileInfo::exists(QString::fromStdString(Path(n)));
    }
};

TEST(MauxDownload, ReplacesTheLocalFileOnlyWhenAllOfItArrived) {
    TransferLink link;
    SetDownloadLimit(1200);
    const std::string folder = link.Home().Path() + "/target";
    QDir().mkpath(QString::fromStdString(folder));
    const LocalFiles local(folder);
    link.Home().WriteFile("target/DAQ.CFG", "previous");
    link.Home().WriteFile("target/DAQ.bak", "older");
    const TEmuBytes data = Pattern(200);
    link.Emu().PutFile("C:\\SRV\\DAQ.CFG", {data, SomeDosTime, 0x21});
    TMissingSet missing;

    // Broken transfers leave both files as they were.
    for (auto fault : std::vector<std::function<void(TEmuFaults&)>>{
             [](TEmuFaults& f) { f.DieAfterChunk = 0; }, [](TEmuFaults& f) { f.SizeLie = -3; },
             [](TEmuFaults& f) { f.CorruptChunk = 2, f.CorruptTimes = 9; }}) {
        // Faults go back to defaults before each one is applied, so a dead link from one case is
        // not added onto the next.
        link.Emu().WithFaults([&](TEmuFaults& f) {
            f = TEmuFaults{};
            fault(f);
        });
        // Revive and Purge run before every attempt so the link state left by the previous fault
        // does not carry over into this download.
        link.Emu().Revive();
        link.Link().Purge();
        // True despite the broken transfer: only an unanswering server stops the chain, while the
        // failed file is marked under its code 50.
        EXPECT_TRUE(DownloadFile("C:\\SRV\\DAQ.CFG", folder, 50, missing)) << link.Emu().Log();
        EXPECT_EQ(local.Read("DAQ.CFG"), "previous");
        EXPECT_EQ(local.Read("DAQ.bak"), "older");
        // Not fetched counts as missing for the report.
        EXPECT_TRUE(missing.test(50));
        missing.reset();
    }

    // A whole file replaces it; the previous one becomes the backup.
    link.Emu().WithFaults([](TEmuFaults& f) { f = TEmuFaults{}; });
    link.Emu().Revive();
    link.Link().Purge();
    ASSERT_TRUE(DownloadFile("C:\\SRV\\DAQ.CFG", folder, 50, missing));
    EXPECT_EQ(local.Read("DAQ.CFG"), AsText(data));
    EXPECT_EQ(local.Read("DAQ.bak"), "previous");
    const QFileInfo fi(QString::fromStdString(local.Path("DAQ.CFG")));
    EXPECT_EQ(fi.lastModified().toMSecsSinceEpoch(), MsFromDosDateTime(SomeDosTime));
    EXPECT_TRUE(fi.isWritable()); // the read-only bit is not taken over
    // Exactly DAQ.CFG and DAQ.bak remain; Hidden is included so a dot-named temporary file would
    // also be counted.
    EXPECT_EQ(QDir(QString::fromStdString(folder)).entryList(QDir::Files | QDir::Hidden).size(),
              2); // no temporary file left behind

    // Missing on the server: noted, the local copy stays, the chain goes on.
    link.Emu().RemoveFile("C:\\SRV\\DAQ.CFG");
    // True although the server lacks the file; DAQ.CFG keeps the content from the last good fetch.
    EXPECT_TRUE(DownloadFile("C:\\SRV\\DAQ.CFG", folder, 50, missing));
    EXPECT_TRUE(missing.test(50));
    EXPECT_EQ(local.Read("DAQ.CFG"), AsText(data));

    // A server that does not answer stops the chain.
    link.Emu().WithFaults([](TEmuFaults& f) { f.Silent[25] = -1; });
    // With the server silent, DownloadFile returns false, the signal for callers to stop fetching
    // further files.
    EXPECT_FALSE(DownloadFile("C:\\SRV\\DAQ.CFG", folder, 50, missing));
}

// --- The configuration files ------------------------------------------------

void PutAllConfigFiles(InstrumentEmulator& emu) {
    // Each size is 100 plus the file's MissingCode, so SDET.CFG with code 52 holds Pattern(152)
    // and a file's length shows which entry it came from.
    for (const auto& f : ConfigFiles)
        emu.PutFile(f.RemotePath, {Pattern(100 + f.MissingCode), SomeDosTime, 0x20});
}

// Names that left `folder` (moved away or deleted) since the watch began.
std::vector<std::string> NamesTakenAway(int watchFd) {
    std::vector<std::string> names;
    // Aligned to inotify_event so the casts below read aligned records.
    alignas(inotify_event) char buf[4096];
    for (;;) {
        // The descriptor is nonblocking, so once the queue is empty read returns -1 and the loop
        // ends instead of waiting.
        const ssize_t n = read(watchFd, buf, sizeof buf);
        if (n <= 0)
            break;
        for (ssize_t at = 0; at < n;) {
            const auto* e = reinterpret_cast<const inotify_event*>(buf + at);
            if (e->len > 0)
                names.emplace_back(e->name);
            // Each record is the fixed header plus len bytes of padded name, so this steps to the
            // next one.
            at += static_cast<ssize_t>(sizeof(inotify_event) + e->len);
        }
    }
    return names;
}

TEST(MauxDownload, TheLocalFileKeepsItsNameWhileItIsReplaced) {
    TransferLink link;
    const std::string folder = link.Home().Path() + "/target";
    QDir().mkpath(QString::fromStdString(folder));
    const LocalFiles local(folder);
    link.Home().WriteFile("target/DAQ.CFG", "previous");
    link.Home().WriteFile("target/DAQ.bak", "older");
    const TEmuBytes data = Pattern(200);
    link.Emu().PutFile("C:\\SRV\\DAQ.CFG", {data, SomeDosTime, 0x20});

    // A program killed at any moment of the replacement must leave a whole
    // DAQ.CFG: its name may only ever be taken over, never taken away.
    const int watch = inotify_init1(IN_NONBLOCK);
    ASSERT_GE(watch, 0);
    // Only moves out of the folder and deletions are reported; renaming a new file onto DAQ.CFG
    // reports the name it came from, not DAQ.CFG.
    ASSERT_GE(inotify_add_watch(watch, folder.c_str(), IN_MOVED_FROM | IN_DELETE), 0);
    TMissingSet missing;
    ASSERT_TRUE(DownloadFile("C:\\SRV\\DAQ.CFG", folder, 50, missing)) << link.Emu().Log();
    const auto gone = NamesTakenAway(watch);
    close(watch);
    EXPECT_TRUE(missing.none());
    EXPECT_EQ(local.Read("DAQ.CFG"), AsText(data));
    EXPECT_EQ(local.Read("DAQ.bak"), "previous");
    // DAQ.CFG never appearing means it was neither deleted nor moved away at any step, while
    // DAQ.bak still received the previous content.
    EXPECT_EQ(std::count(gone.begin(), gone.end(), "DAQ.CFG"), 0);
}

TEST(MauxDownload, AFileThatCannotBeWrittenLocallyIsReportedAsNotFetched) {
    TransferLink link;
    PutAllConfigFiles(link.Emu());
    // The user folder has gone: no temporary file can be made there.
    ASSERT_TRUE(QDir(QString::fromStdString(link.UserDir())).removeRecursively());
    TMissingSet missing;
    // An empty folder selects the start-up fetch; with its target gone all three files fail
    // locally, yet the call returns true because the server answered.
    EXPECT_TRUE(DownloadConfigFiles("", missing)) << link.Emu().Log();
    // 49, 52 and 53 are the codes of VANTOR.CFG, SDET.CFG and RFL.CAL, the three start-up files.
    EXPECT_EQ(missing, TMissingSet().set(49).set(52).set(53));
    std::string report;
    // quiet is true, yet with files missing the report is still written with its heading and no
    // line reads OK.
    MakeTransferReport(missing, true, false, report);
    EXPECT_EQ(report.rfind("FILE TRANSFER REPORT:", 0), 0u) << report;
    EXPECT_EQ(report.find("- OK"), std::string::npos) << report;
}

TEST(MauxConfigFiles, StartUpFetchesThreeIntoTheUserFolder) {
    TransferLink link;
    PutAllConfigFiles(link.Emu());
    link.Emu().RemoveFile("C:\\SRV\\VANTOR.CFG");
    TMissingSet missing;
    ASSERT_TRUE(DownloadConfigFiles("", missing)) << link.Emu().Log();
    // Only the removed VANTOR.CFG is marked; the other two land under their plain names in the
    // home folder.
    EXPECT_EQ(missing, TMissingSet().set(49));
    const LocalFiles user(link.Home().Path());
    EXPECT_FALSE(user.Exists("VANTOR.CFG"));
    EXPECT_EQ(user.Read("SDET.CFG"), AsText(Pattern(152)));
    EXPECT_EQ(user.Read("RFL.CAL"), AsText(Pattern(153)));
    // KVX.EXE is on the server but is not among the start-up files.
    EXPECT_FALSE(user.Exists("KVX.EXE"));
}

TEST(MauxConfigFiles, AFolderGetsAllNine) {
    TransferLink link;
    PutAllConfigFiles(link.Emu());
    const std::string folder = link.Home().Path() + "/all";
    QDir().mkpath(QString::fromStdString(folder));
    TMissingSet missing;
    ASSERT_TRUE(DownloadConfigFiles(folder, missing)) << link.Emu().Log();
    EXPECT_TRUE(missing.none());
    const LocalFiles all(folder);
    for (const auto& f : ConfigFiles) {
        const std::string name = std::string(f.RemotePath).substr(7);
        EXPECT_EQ(all.Read(name), AsText(Pattern(100 + f.MissingCode))) << name;
    }
}

TEST(MauxConfigFiles, ASilentServerStopsTheChain) {
    TransferLink link(0.5);
    PutAllConfigFiles(link.Emu());
    // The first file's open goes unanswered; scale 0.5 shortens that wait.
    link.Emu().WithFaults([](TEmuFaults& f) { f.Silent[Cmd::OpenFile] = -1; });
    TMissingSet missing;
    EXPECT_FALSE(DownloadConfigFiles("", missing));
    // A single OpenFile shows that the chain stops at the first silence without trying the
    // remaining files.
    EXPECT_EQ(Count(link.Emu().CodesSeen(), Cmd::OpenFile), 1);
}

TEST(MauxReport, TextOfTheFetch) {
    const std::string br = "\r\n";
    struct Case {
        const char* name;
        TMissingSet missing;
        bool quiet;
        bool full;
        std::string text;
    };
    // Quiet with nothing missing gives empty text, and a non-quiet OK list starts with a line
    // break but has no heading. Any missing file brings the heading and a message framed by blank
    // lines. The full list adds six further files after the first three.
    const Case cases[] = {
        {"quiet and nothing missing", {}, true, false, ""},
        {"nothing missing",
         {},
         false,
         false,
         br + "VANTOR.CFG  - OK" + br + "SDET.CFG - OK" + br + "RFL.CAL  - OK"},
        {"detector file missing", TMissingSet().set(52), true, false,
         "FILE TRANSFER REPORT:" + br + br + "VANTOR.CFG  - OK" + br + br +
             "Detector configuration file SDET.CFG missing: " + br +
             "Scalar analyzer && power meter disabled" + br + br + "RFL.CAL  - OK"},
        {"system file missing", TMissingSet().set(49), false, false,
         "FILE TRANSFER REPORT:" + br + br +
             "System master configuration file VANTOR.CFG is missing: " + br +
             "All devices disabled" + br + br + "SDET.CFG - OK" + br + br + "RFL.CAL  - OK"},
        {"full list, server program missing", TMissingSet().set(54), false, true,
         "FILE TRANSFER REPORT:" + br + br + "VANTOR.CFG  - OK" + br + "SDET.CFG - OK" + br +
             "RFL.CAL  - OK" + br + "System server file KVX.EXE missing" + br + "RS232.CFG  - OK" +
             br + "LPT.CFG  - OK" + br + "DAQ.CFG  - OK" + br + "GEN.CFG  - OK" + br +
             "SPE.CFG  - OK"},
    };
    for (const auto& c : cases) {
        // Starting from "stale" shows the function replaces the text instead of appending to it.
        std::string text = "stale";
        MakeTransferReport(c.missing, c.quiet, c.full, text);
        EXPECT_EQ(text, c.text) << c.name;
    }
}

} // namespace
