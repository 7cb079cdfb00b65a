/*
 * Tests OfferFileTransfer, which asks whether to fetch three files from the instrument server into
 * the user's folder. On Yes it fetches them under a busy notice, then reports any missing files,
 * or offers a retry when the link fails. OfferLink gives the emulated server the three files, and
 * PromptScript records each prompt and answers it in turn.
 */
#include "core/TrnsFil.h"

#include "core/Maux.h"
#include "support/EmuLink.h"
#include "support/PromptScript.h"

#include <QFileInfo>

#include <gtest/gtest.h>

namespace {

using Kind = PromptScript::Kind;

struct OfferLink : EmuLink {
    OfferLink() : EmuLink(0.5, 500) {
        for (const char* f : {"C:\\SRV\\VANTOR.CFG", "C:\\SRV\\SDET.CFG", "C:\\SRV\\RFL.CAL"})
            Emu().PutFile(f, {TEmuBytes(50, 0x41), 0x3E6570F0, 0x20});
    }
    // The hook is global, so it is cleared here; otherwise a hook set by one test would answer the
    // questions of later tests.
    ~OfferLink() { FileTransfPromptHook = nullptr; }
    // A file counts as fetched when it exists in the link's home folder under its bare name.
    bool Fetched(const char* name) {
        return QFileInfo::exists(QString::fromStdString(Home().Path() + "/" + name));
    }
};

TEST(TrnsFilOffer, NoLeavesTheUserFolderAlone) {
    OfferLink link;
    PromptScript script;
    script.Button(mrNo);
    EXPECT_FALSE(OfferFileTransfer());
    ASSERT_EQ(script.Prompts().size(), 1u);
    EXPECT_EQ(script.Prompts()[0].text, FileTransfQuestion);
    EXPECT_EQ(script.Prompts()[0].buttons, unsigned(mbYes | mbNo | mbHelp));
    EXPECT_FALSE(link.Fetched("VANTOR.CFG"));
    EXPECT_TRUE(link.Emu().CodesSeen().empty()); // nothing asked of the server
}

TEST(TrnsFilOffer, YesFetchesUnderTheBusyNoticeAndReportsWhatIsMissing) {
    OfferLink link;
    link.Emu().RemoveFile("C:\\SRV\\SDET.CFG");
    PromptScript script;
    script.Button(mrYes).Button(mrOk);
    EXPECT_TRUE(OfferFileTransfer());
    EXPECT_TRUE(link.Fetched("VANTOR.CFG"));
    EXPECT_TRUE(link.Fetched("RFL.CAL"));
    const auto busy = script.Of(Kind::BusyOpen);
    ASSERT_EQ(busy.size(), 1u);
    EXPECT_EQ(busy[0].caption, "Transferring files...");
    EXPECT_EQ(busy[0].animation, TBusyAnimation::CopyFiles);
    // The notice is gone before the report is shown.
    const auto& p = script.Prompts();
    ASSERT_GE(p.size(), 4u);
    EXPECT_EQ(p[2].kind, Kind::BusyClose);
    EXPECT_EQ(p[3].kind, Kind::Message);
    EXPECT_EQ(p[3].text.rfind("FILE TRANSFER REPORT:", 0), 0u);
    // With SDET.CFG removed from the server, the report names it as missing, while the other two
    // files still arrive.
    EXPECT_NE(p[3].text.find("SDET.CFG missing"), std::string::npos);
    EXPECT_TRUE(script.AllAnswered());
}

TEST(TrnsFilOffer, AllThreeThereShowsNoReport) {
    OfferLink link;
    PromptScript script;
    // With all three files present no report is shown, so the single Yes answers the whole script.
    script.Button(mrYes);
    EXPECT_TRUE(OfferFileTransfer());
    EXPECT_EQ(script.Of(Kind::Message).size(), 1u); // the question only
}

TEST(TrnsFilOffer, ALinkFailureOffersARetry) {
    const std::string retry =
        "Communication error occured\r\nwhile transferring files:\r\n\r\nRetry ?";
    {
        OfferLink link;
        // One silent OpenFile request makes the transfer fail once. Answering Yes to the retry
        // message completes it, so the last file, RFL.CAL, still arrives.
        link.Emu().WithFaults([](TEmuFaults& f) { f.Silent[Cmd::OpenFile] = 1; });
        PromptScript script;
        script.Button(mrYes).Button(mrYes);
        EXPECT_TRUE(OfferFileTransfer()) << link.Emu().Log();
        const auto msgs = script.Of(Kind::Message);
        ASSERT_EQ(msgs.size(), 2u);
        EXPECT_EQ(msgs[1].text, retry);
        EXPECT_TRUE(link.Fetched("RFL.CAL"));
    }
    {
        OfferLink link;
        // With -1 and the retry declined, the offer returns false, and closing the busy notice is
        // still the last prompt.
        link.Emu().WithFaults([](TEmuFaults& f) { f.Silent[Cmd::OpenFile] = -1; });
        PromptScript script;
        script.Button(mrYes).Button(mrNo);
        EXPECT_FALSE(OfferFileTransfer());
        EXPECT_EQ(script.Prompts().back().kind, Kind::BusyClose);
    }
}

TEST(TrnsFilOffer, TheWindowOfTheProgramMayAsk) {
    OfferLink link;
    PromptScript script;
    int asked = 0;
    // A set hook asks instead of the message box, so no Message prompt is recorded, and its mrYes
    // starts the transfer.
    FileTransfPromptHook = [&] {
        ++asked;
        return static_cast<int>(mrYes);
    };
    EXPECT_TRUE(OfferFileTransfer());
    EXPECT_EQ(asked, 1);
    EXPECT_TRUE(script.Of(Kind::Message).empty());
    EXPECT_TRUE(link.Fetched("SDET.CFG"));
}

} // namespace
