/*
 * Start-up pieces that both StartSystem bodies share: the server-version check, the abandonment
 * path and the final steps once the caption is known. CheckServerVersion asks the server for its
 * version. When the version is outside the accepted range, an unattended run fails at once and an
 * attended one asks the user through an error box. AbandonStartup records the reason and marks the
 * start-up abandoned. FinishStartSystem settles which measuring functions are active and loads the
 * automatic setup. It sets BSaveStp only when it gets that far.
 */
#include "ui/Startup.h"

#include "core/Edition.h"
#include "core/Kuf.h"
#include "core/Maux.h"
#include "core/Spe_m.h"
#include "core/WinDirs.h"
#include "ui/AutoRun.h"
#include "ui/InpD.h"

#include <cstdint>
#include <cstdio>

TStartupHooks StartupHooks;

namespace {
// Inclusive bounds of the accepted server versions. AcceptedVersionList spells out every number
// between them, so both functions follow any change here.
constexpr int32_t FirstVersion = 23;
constexpr int32_t LastVersion = 29;
} // namespace

bool AcceptedServerVersion(int32_t version) {
    return version >= FirstVersion && version <= LastVersion;
}

std::string AcceptedVersionList() {
    std::string out;
    // The separator goes before every number but the first, giving "23", then "23, 24", and so on.
    for (int32_t v = FirstVersion; v <= LastVersion; ++v)
        out += (out.empty() ? "" : ", ") + std::to_string(v);
    return out;
}

std::string ServerVersionText(bool answered, int32_t version, const std::string& identity) {
    return answered ? "V " + std::to_string(version) + "  " + identity + "." : "Not identified.";
}

int CheckServerVersion() {
    int32_t version = 0;
    std::string identity;
    const bool answered = TransferServerInfo(version, identity);
    // An answered and accepted version returns with no box or message. A server that did not
    // answer is never accepted, whatever version holds.
    if (answered && AcceptedServerVersion(version))
        return mrIgnore;
    const std::string server = ServerVersionText(answered, version, identity);
    // No box in an unattended run: the reason stays in ArunErrStr, which the instrument body
    // passes on to AbandonStartup.
    if (AutoRun) {
        ArunErrStr = "Incompatible Vantor server program KVX.EXE (current server:  " + server +
                     "  acceptable versions:  " + AcceptedVersionList() + ")";
        return mrAbort;
    }
    const std::string text =
        "Incompatible Vantor server program KVX.EXE\r\n\r\nCurrent server:  " + server +
        "\r\nAcceptable versions:  " + AcceptedVersionList() +
        "\r\nSelvik program may behave erratically.\r\n\r\n"
        "  -  Press Help for instructions on how to install new server.\r\n"
        "  -  Press OK to install new server now.\r\n"
        "  -  Press Ignore to continue and install later (ignore error messages).\r\n"
        "  -  Press Abort to terminate Selvik.";
    // The modal result goes back unchanged. The instrument body treats OK as a request to upload a
    // new server and Abort as the end of start-up.
    return MessageDlg(text, TMsgDlgType::Error, mbOK | mbAbort | mbIgnore | mbHelp, 2);
}

// ArunErrStr keeps the reason in every case, so a caller passing ArunErrStr itself leaves it as it
// was. The two callers that pass box false do so after a box of their own was answered.
void AbandonStartup(TStartup& s, const std::string& reason, bool box) {
    ArunErrStr = reason;
    if (AutoRun) {
        std::fprintf(stderr, "%s - the program must terminate\n", reason.c_str());
        WriteAutoRunError(reason);
    } else if (box) {
        MessageDlg(reason + " - the program must terminate", TMsgDlgType::Error, mbOK);
    }
    s.MustTerminate = true;
    s.AbortPgm = true;
}

// The master calibration is prepared first because the reflectometer is made active only when its
// calibration is valid. The scalar and spectrum analyzers are made active whenever present, and
// UpdateMode then runs on these flags.
void FinishStartSystem(TStartup& s) {
    if (StartupHooks.PrepareRflCal)
        StartupHooks.PrepareRflCal();
    TKuf& k = *KufObj;
    k.Refl->Active = k.Refl->CalOK;
    k.Skalar->Active = k.Skalar->Present;
    k.Spe->Active = k.Spe->Present;
    k.UpdateMode();
    // With no device enabled, an unattended run abandons at once. An attended one asks through the
    // installed dialog or the default box, and any answer but Abort continues without a device.
    if (k.NoDeviceEnabled()) {
        int answer = mrAbort;
        if (!AutoRun)
            answer = StartupHooks.NoDeviceDialog
                         ? StartupHooks.NoDeviceDialog()
                         : MessageDlg("Error: No device is enabled.", TMsgDlgType::Error,
                                      mbAbort | mbIgnore | mbHelp);
        if (answer == mrAbort) {
            AbandonStartup(s, "No measurement device (Rfl, Spe, Sca) enabled", false);
            return;
        }
    }
    if (StartupHooks.HideUnusedMenus)
        StartupHooks.HideUnusedMenus();
    // The automatic setup is read from the user folder after the menus are pruned. BSaveStp is set
    // last, so it is true only for a start-up that came through every check.
    if (StartupHooks.LoadSetup)
        StartupHooks.LoadSetup(UserDir + Edition::AutoSetupFile);
    s.BSaveStp = true;
}
