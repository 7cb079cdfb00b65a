/*
 * Tests for the resonator form, run against a synthetic resonator instead of a real sweep. The
 * fixture points the global analyzer object at a rig and makes sure the sample buffers exist.
 * Synth describes a resonator, and Fill writes its peak, dip or reflection into those buffers.
 * Each test then calls the form's evaluation, test or drawing entry points and checks the labels,
 * Reso fields, prompts and recorded draws. DrawTraces is replaced so that a draw only records the
 * buffers and pens as they were at that moment. SetUp saves the globals it touches, and TearDown
 * puts them back after the form is gone.
 */
#include "calib/ResonFrm.h"

#include "core/FreLong.h"
#include "core/Kuf.h"
#include "core/Spe_m.h"
#include "core/TauxD.h"
#include "core/TmerD.h"
#include "ui/IniFile.h"
#include "ui/Main.h"
#include "ui/TmerD.h"

#include "support/KufRig.h"
#include "support/Near.h"
#include "support/PromptScript.h"
#include "support/UiApp.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QStyle>
#include <QStyleOptionSpinBox>
#include <QTest>
#include <QToolButton>

#include <cmath>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

// The order of these values matters: Fill passes the cast value to SetPeakDipIndex, so Refl, Peak
// and Dip are indices 0, 1 and 2.
enum class Shape { Refl, Peak, Dip };

// A resonator of loaded Q `ql` and coupling `k` at 1 GHz: its transmission
// peak, absorption dip or reflection sampled over six loaded bandwidths on
// either side. Its unloaded Q is Ql (1 + k) for the dip and the reflection,
// Ql (1 + k)/k for the peak (whose coupling is taken from its level).
struct Synth {
    Shape shape;
    Extended ql, k;
    Extended fo = 1e9L;
    Extended Ql() const { return ql; }
    // Worked values: a peak with Ql 400 and k 1 gives 800, and with k 0.5 gives 1200; a dip with
    // Ql 400 and k 0.5 gives 600.
    Extended Qo() const { return shape == Shape::Peak ? ql * (1 + k) / k : ql * (1 + k); }
};

// Every test gets a fresh form, built over the rig's analyzer object, with drawing captured rather
// than painted.
class ResonFrmTest : public ::testing::Test {
  protected:
    void SetUp() override {
        UiApp();
        oldKuf_ = KufObj;
        // The form is created only after this swap, so it sees the rig rather than whatever
        // analyzer object was current before.
        KufObj = &rig.k;
        // Buffers are allocated only when none exist, and ownBuffers_ records that so TearDown
        // frees only what SetUp made.
        ownBuffers_ = MeasRfl == nullptr;
        if (ownBuffers_)
            AllocDataBuffers();
        oldShown_ = ShownPoints;
        oldPens_ = PortColor;
        form = std::make_unique<TResonForm>(nullptr);
        // The hook counts calls and copies the first N samples and the pens, so a test can compare
        // what was drawn with what the buffers hold afterwards.
        form->DrawTraces = [this] {
            ++draws;
            drawnSca.assign(MeasSca, MeasSca + KufObj->N);
            drawnRfl.assign(MeasRfl, MeasRfl + KufObj->N);
            drawnPens = PortColor;
        };
    }
    // Undoes SetUp in reverse order: the form goes first, then the buffers and analyzer object it
    // was made with.
    void TearDown() override {
        form.reset();
        ShownPoints = oldShown_;
        PortColor = oldPens_;
        if (ownBuffers_)
            FreeDataBuffers();
        KufObj = oldKuf_;
    }
    // Fills the sweep with the resonator; the scalar analyzer measures
    // peaks and dips, the reflectometer reflections.
    void Fill(const Synth& s, int n = 2048) {
        TKuf& k = rig.k;
        const bool refl = s.shape == Shape::Refl;
        k.Refl->Active = refl;
        k.Skalar->Active = !refl;
        k.N = static_cast<uint16_t>(n);
        // This is one loaded bandwidth; for example, Ql 100 at 1 GHz gives 10 MHz, and the sweep
        // spans ±6 of these.
        const Extended bw = s.fo / s.Ql();
        for (int i = 0; i < n; ++i) {
            // With n 2048 the step is 12 bw / 2047; at Ql 1e5 that is about 58.6 Hz.
            const Extended f0 = s.fo - 6 * bw + 12 * bw * i / (n - 1);
            // The grid value is divided by 10, rounded into the int32 frequency table and read
            // back through FreToHz. The response is therefore computed at the frequency the table
            // holds, not at the ideal grid point.
            k.Fr[i] = static_cast<int32_t>(std::llround(static_cast<double>(f0 / 10)));
            const Extended f = FreToHz(k.Fr[i]);
            // y is scaled by the unloaded Q and is used only for the reflection; u is scaled by
            // the loaded Q and is used for the scalar shapes.
            const Extended y = s.Qo() * (f / s.fo - s.fo / f);
            // This is the level at resonance: k 1 gives 1/4, which is -6.02 dB.
            const Extended tr = 1 / ((1 + s.k) * (1 + s.k));
            const Extended u = s.Ql() * (f / s.fo - s.fo / f);
            switch (s.shape) {
            // At resonance y is 0 and the reflection is (k - 1)/(k + 1); for example, k 2 gives
            // 1/3.
            case Shape::Refl: {
                // ((k - 1) - j y) / ((k + 1) + j y)
                const Extended a = s.k - 1, b = -y, c = s.k + 1, d = y;
                const Extended den = c * c + d * d;
                // Complex division by multiplying with the conjugate of the denominator: (a +
                // jb)/(c + jd) = ((ac + bd) + j(bc - ad))/(c² + d²).
                MeasRfl[i] = complex{(a * c + b * d) / den, (b * c - a * d) / den};
                break;
            }
            case Shape::Peak:
                // A Lorentzian in u: at u = ±1 it lies 3.0103 dB below the peak, so side points at
                // that level give the loaded Q.
                MeasSca[i] = 10 * std::log10(tr / (1 + u * u));
                break;
            case Shape::Dip:
                // The dip is tr at resonance and tends to 1 (0 dB) far off it; k 10 gives 1/121,
                // about -20.8 dB deep.
                MeasSca[i] = 10 * std::log10(1 - (1 - tr) / (1 + u * u));
                break;
            }
        }
        ShownPoints = n;
        // Tells the form which shape is in the buffers; Refl passes index 0.
        form->SetPeakDipIndex(static_cast<int>(s.shape));
    }
    void Method(int m) {
        // The change handler is called after setting the index, so the form's method state follows
        // the combo box.
        form->cbMethod->setCurrentIndex(m);
        form->cbMethodChange();
    }
    // Trimmed, because several labels are compared without surrounding spaces.
    std::string Text(QLabel* l) const { return l->text().trimmed().toStdString(); }

    KufRig rig;
    std::unique_ptr<TResonForm> form;
    int draws = 0;
    std::vector<Extended> drawnSca;
    std::vector<complex> drawnRfl;
    std::array<TColor, TraceCount + 1> drawnPens{};

  private:
    TKuf* oldKuf_ = nullptr;
    bool ownBuffers_ = false;
    int32_t oldShown_ = 0;
    std::array<TColor, TraceCount + 1> oldPens_{};
};

TEST_F(ResonFrmTest, EveryMethodFindsQAndCouplingWithinOnePercent) {
    // A reflection is evaluated only by method 0; peaks and dips are evaluated by methods 0 to 3,
    // over Ql from 10 to 1e5.
    for (Shape shape : {Shape::Refl, Shape::Peak, Shape::Dip})
        for (Extended ql : {10.0L, 100.0L, 1000.0L, 1e4L, 1e5L})
            for (int m = 0; m < (shape == Shape::Refl ? 1 : 4); ++m) {
                // A dip deep enough for the 6 dB of the Advanced method
                // above its smoothed minimum.
                const Synth s{shape, ql, shape == Shape::Dip ? 10.0L : 2.0L};
                SCOPED_TRACE(::testing::Message() << "shape " << static_cast<int>(shape) << " Ql "
                                                  << static_cast<double>(ql) << " method " << m);
                Fill(s);
                Method(m);
                form->FindReson();
                EXPECT_EQ(Text(form->Sbar1), "OK");
                ASSERT_TRUE(form->Reso.Valid);
                // Simple 1 takes the sample at the extreme: within 1% of a
                // bandwidth.
                EXPECT_TRUE(NearAbs(form->Reso.Fo, s.fo, 0.01L * s.fo / s.Ql()));
                EXPECT_TRUE(NearRel(form->Reso.Ql, s.Ql(), 0.01L));
                EXPECT_TRUE(NearRel(form->Reso.Qo, s.Qo(), 0.01L));
                EXPECT_TRUE(NearRel(form->Reso.Cpl, s.k, 0.01L));
            }
}

TEST_F(ResonFrmTest, ResultsAreShownInTheirFormats) {
    // Ql 400 with k 1 gives Qo 800 and a coupling of 1; SetShowQu then swaps which Q each label
    // shows.
    Fill({Shape::Peak, 400, 1});
    Method(3);
    form->FindReson();
    EXPECT_EQ(Text(form->Sbar1), "OK");
    EXPECT_EQ(form->lbFreq->text().toStdString(), "1000.000");
    EXPECT_EQ(Text(form->lbQuaL), "400.0");
    EXPECT_EQ(Text(form->lbQo), "800.0");
    EXPECT_EQ(Text(form->lbCpl), "1.000");
    // 1/(1 + k)^2 = 1/4 in dB.
    EXPECT_EQ(Text(form->lbPeakDip), "-6.02");
    EXPECT_EQ(Text(form->lbPeakDip0), "Peak");
    form->SetShowQu(true);
    EXPECT_EQ(Text(form->lbQuaL), "800.0");
    EXPECT_EQ(Text(form->lbQo), "400.0");
    EXPECT_EQ(Text(form->lbQtype), "QU");
    EXPECT_EQ(Text(form->lbQo1), "Q_loaded");
}

TEST_F(ResonFrmTest, WrongDeviceAndFailedFitsShowErrors) {
    Fill({Shape::Peak, 100, 0.5L});
    // Fill has already made the reflectometer inactive for a peak, so with these two off, no
    // suitable device is left.
    rig.k.Skalar->Active = false;
    rig.k.Spe->Active = false;
    form->FindReson();
    EXPECT_EQ(Text(form->lbFreq), "Error");
    EXPECT_EQ(Text(form->Sbar1), "Appropriate measurement device not selected");

    // A flat trace has no resonance.
    rig.k.Skalar->Active = true;
    for (int i = 0; i < rig.k.N; ++i)
        MeasSca[i] = -3;
    form->FindReson();
    EXPECT_EQ(Text(form->lbQuaL), "Error");
    EXPECT_NE(Text(form->Sbar1), "OK");
    EXPECT_FALSE(form->Sbar1->text().isEmpty());
}

// The pass/fail test at its boundary and with each source.
TEST_F(ResonFrmTest, PassFailTest) {
    struct Case {
        int src;
        const char* minQ;
        const char* status;
    };
    // Peak of Ql 400, k 0.5: Qo 1200.
    Fill({Shape::Peak, 400, 0.5L});
    form->cbTestOn->setChecked(true);
    Method(3);
    // Source 2 is compared with Ql 400 and source 3 with Qo 1200, each with one minimum just below
    // and one just above.
    for (const Case& c : {Case{2, "396", "Pass"}, Case{2, "404", "Fail"}, Case{3, "1150", "Pass"},
                          Case{3, "1250", "Fail"}, Case{1, "390", "Pass"}, Case{1, "410", "Fail"},
                          Case{0, "390", "Pass"}, Case{0, "410", "Fail"}}) {
        SCOPED_TRACE(::testing::Message() << c.src << " " << c.minQ);
        form->cbSrcCurve->setCurrentIndex(c.src);
        form->edMinQ->setText(c.minQ);
        form->FindReson();
        EXPECT_EQ(Text(form->lbQstatus), c.status);
    }
    // Exactly at Qmin passes.
    form->Reso.Ql = 400.0L;
    form->cbSrcCurve->setCurrentIndex(2);
    form->edMinQ->setText("400");
    form->RunTest(false);
    EXPECT_EQ(Text(form->lbQstatus), "Pass");
    EXPECT_EQ(Text(form->lbJbvQ), "400.0");
    // The calculated side points at 3.0103 dB give the loaded Q.
    form->FindReson();
    form->cbSrcCurve->setCurrentIndex(1);
    form->edDb->setText("3.0103");
    form->RunTest(false);
    EXPECT_TRUE(NearRel(form->Qcompar, form->Reso.Ql, 1e-4L));
    // An unreachable dip level gives no result.
    Fill({Shape::Dip, 400, 0.5L});
    form->FindReson();
    form->edDb->setText("20");
    form->RunTest(false);
    EXPECT_EQ(Text(form->lbJbvQ), "Invalid");
    EXPECT_EQ(Text(form->lbQstatus), "No data");
}

TEST_F(ResonFrmTest, RequirementMessageListsTheMissingItems) {
    rig.k.Refl->Active = false;
    rig.k.Skalar->Active = true;
    rig.k.Skalar->PowMeas = true;
    rig.k.Skalar->Cal.CalIsOn = true;
    rig.k.Skalar->Cal.CalTyp = 1;
    EXPECT_TRUE(form->NasielChyby());
    const std::string text = form->MsgImpossibleText();
    // 16 is the length of "\r\n\r\nErrors: 2, 4", so this compares the whole ending of the
    // message.
    EXPECT_EQ(text.substr(text.size() - 16), "\r\n\r\nErrors: 2, 4");
    EXPECT_EQ(text.rfind("Resonator measurement is impossible - the following is required:", 0),
              0u);

    rig.k.Skalar->PowMeas = false;
    rig.k.Refl->Active = true;
    EXPECT_FALSE(form->NasielChyby());
    // The spectrum analyzer needs Basic or Image tracking.
    rig.k.Skalar->Active = false;
    rig.k.Spe->Active = true;
    // Tracking types 0 and 3 are refused and type 1 is accepted; only a refusal has a message to
    // check.
    for (auto [trk, bad] : {std::pair{0, true}, {1, false}, {3, true}}) {
        rig.k.Trk.SetType(trk);
        EXPECT_EQ(form->NasielChyby(), bad) << trk;
        if (bad) {
            EXPECT_EQ(form->MsgImpossibleText().substr(form->MsgImpossibleText().size() - 9),
                      "Errors: 3");
        }
    }
}

TEST_F(ResonFrmTest, AdvancedSmoothingTextIsReadAsANumber) {
    Fill({Shape::Peak, 500, 0.5L});
    Method(3);
    // Letters read as 0, 250 is held to 100, and a value in range is kept as typed.
    for (auto [typed, shown] : {std::pair{"abc", "0"}, {"250", "100"}, {"12", "12"}}) {
        form->edSmooth->setText(typed);
        form->FindReson();
        EXPECT_EQ(form->edSmooth->text().toStdString(), shown);
    }
}

// The smoothing arrows step from the number the box shows, whichever way it
// came there: the layout file, typing, or the Advanced method rewriting it.
TEST_F(ResonFrmTest, SmoothingArrowsStepFromTheBox) {
    Fill({Shape::Peak, 500, 0.5L});
    form->show();
    QSpinBox* ud = form->udSmooth;
    QLineEdit* ed = form->edSmooth;
    // The arrow's rectangle is asked from the current style, so the click lands on the arrow in
    // any style.
    const auto clickArrow = [ud](QStyle::SubControl arrow) {
        QStyleOptionSpinBox opt;
        opt.initFrom(ud);
        opt.subControls = QStyle::SC_All;
        opt.buttonSymbols = ud->buttonSymbols();
        opt.frame = ud->hasFrame();
        // Both steps are enabled in the option, so the rectangle is computed as it is for a box
        // that can step either way.
        opt.stepEnabled = QAbstractSpinBox::StepUpEnabled | QAbstractSpinBox::StepDownEnabled;
        const QRect r = ud->style()->subControlRect(QStyle::CC_SpinBox, &opt, arrow, ud);
        QTest::mouseClick(ud, Qt::LeftButton, {}, r.center());
    };
    // The text is erased and typed as key events, so the edit box goes through its normal editing
    // path instead of a setText call.
    const auto type = [ed](const char* text) {
        ed->setFocus();
        ed->selectAll();
        QTest::keyClick(ed, Qt::Key_Backspace);
        QTest::keyClicks(ed, text);
    };
    struct Case {
        const char* how;
        std::function<void()> fill;
        const char* up;   // after the up arrow is clicked
        const char* down; // after that, the Down key in the arrows
    };
    const Case cases[] = {
        {"layout file",
         [this] {
             TIniFile ini;
             ini.WriteString("ResonForm", "SmooWin", "20");
             form->ReadStp(ini);
         },
         "21", "20"},
        {"typed", [&] { type("20"); }, "21", "20"},
        {"typed twice",
         [&] {
             type("5");
             type("42");
         },
         "43", "42"},
        {"rewritten from letters",
         [&] {
             type("abc");
             form->FindReson();
         },
         "1", "0"},
        {"rewritten from too many",
         [&] {
             type("250");
             form->FindReson();
         },
         "100", "99"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.how);
        Method(3);
        // The arrows at some other number first.
        ud->setValue(7);
        c.fill();
        clickArrow(QStyle::SC_SpinBoxUp);
        EXPECT_EQ(ed->text().toStdString(), c.up);
        ud->setFocus();
        QTest::keyClick(ud, Qt::Key_Down);
        EXPECT_EQ(ed->text().toStdString(), c.down);
    }
}

// Each draw button draws its model curve with its pens; the measured data
// and the pens are back afterwards, also when the fit fails.
TEST_F(ResonFrmTest, DrawButtonsRestoreDataAndPens) {
    struct Case {
        Shape shape;
        // A pointer to a member, so one loop can click a different button on the same form for
        // each case.
        QToolButton* TResonForm::*button;
        TColor refl, sca;
    };
    const std::vector<Case> cases = {
        {Shape::Peak, &TResonForm::sbSmart, 0x008000, 0x800000},
        {Shape::Peak, &TResonForm::sbSimp1, 0x800000, 0x800080},
        {Shape::Dip, &TResonForm::sbSimp2, 0x800000, 0x800080},
        {Shape::Dip, &TResonForm::sbLorentz, 0x800080, 0x000100},
        {Shape::Refl, &TResonForm::sbSmart, 0x008000, 0x800000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.shape));
        const Synth s{c.shape, 300, 0.5L};
        Fill(s);
        const std::vector<Extended> sca(MeasSca, MeasSca + rig.k.N);
        const std::vector<complex> rfl(MeasRfl, MeasRfl + rig.k.N);
        // A marker color in every pen shows both that drawing used other pens and that the old
        // pens were put back.
        PortColor.fill(0x123456);
        draws = 0;
        (form.get()->*c.button)->click();
        ASSERT_EQ(draws, 1);
        EXPECT_EQ(drawnPens[1], c.refl);
        EXPECT_EQ(drawnPens[5], c.sca);
        // The drawn curve is the model, close to the noiseless data.
        const int mid = rig.k.N / 2;
        if (c.shape == Shape::Refl)
            EXPECT_TRUE(NearC(drawnRfl[mid], rfl[mid], 0.01L));
        else
            EXPECT_TRUE(NearAbs(drawnSca[mid], sca[mid], 0.05L));
        // The measured samples must be exactly as before, not merely close.
        EXPECT_EQ(std::vector<Extended>(MeasSca, MeasSca + rig.k.N), sca);
        for (int i = 0; i < rig.k.N; ++i)
            ASSERT_TRUE(MeasRfl[i].re == rfl[i].re && MeasRfl[i].im == rfl[i].im);
        EXPECT_EQ(PortColor[1], 0x123456u);
        EXPECT_EQ(PortColor[6], 0x123456u);
    }
    // A failing fit draws nothing and changes nothing.
    Fill({Shape::Peak, 300, 0.5L});
    for (int i = 0; i < rig.k.N; ++i)
        MeasSca[i] = -3;
    draws = 0;
    form->sbSmart->click();
    EXPECT_EQ(draws, 0);
    EXPECT_EQ(MeasSca[10], -3);
    EXPECT_EQ(PortColor[5], 0x123456u);
}

TEST_F(ResonFrmTest, EvaluateAndDrawOnlyBeepWhileSweeping) {
    Fill({Shape::Peak, 300, 0.5L});
    // While a sweep is running, both buttons should only beep and leave the result and the drawing
    // untouched.
    rig.k.Running = true;
    PromptScript script;
    form->bEval->click();
    form->sbSimp1->click();
    EXPECT_EQ(script.Of(PromptScript::Kind::Beep).size(), 2u);
    EXPECT_FALSE(form->Reso.Valid);
    EXPECT_EQ(draws, 0);
    rig.k.Running = false;
}

TEST_F(ResonFrmTest, ContinuousEvaluatesAfterEverySweepWhenVisible) {
    const TSweepHooks old = SweepHooks;
    // The hook evaluates only when the form is both visible and set to continuous measurement; the
    // original hooks are restored at the end.
    SweepHooks.ResonatorSweep = [this] {
        if (form->isVisible() && form->BcontMeas)
            form->FindReson();
    };
    Fill({Shape::Dip, 800, 2});
    form->show();
    form->cbContMeas->setChecked(false);
    SweepHooks.ResonatorSweep();
    EXPECT_FALSE(form->Reso.Valid);
    form->cbContMeas->setChecked(true);
    SweepHooks.ResonatorSweep();
    EXPECT_TRUE(NearRel(form->Reso.Ql, 800, 0.01L));
    Fill({Shape::Dip, 2000, 2});
    SweepHooks.ResonatorSweep();
    EXPECT_TRUE(NearRel(form->Reso.Ql, 2000, 0.01L));
    form->hide();
    Fill({Shape::Dip, 500, 2});
    SweepHooks.ResonatorSweep();
    // The form is hidden, so this sweep is ignored and the previous Ql of 2000 stays.
    EXPECT_TRUE(NearRel(form->Reso.Ql, 2000, 0.01L));
    SweepHooks = old;
}

// The Tools item shows a hidden window and then tells what is missing; a
// visible window is left alone.
TEST_F(ResonFrmTest, ToolsItemShowsTheWindowAndTheRequirements) {
    const TSweepHooks old = SweepHooks;
    TForm1 main;
    CreateResonForm(main);
    ASSERT_NE(ResonForm, nullptr);
    rig.k.Skalar->Active = true;
    rig.k.Skalar->PowMeas = true;
    PromptScript script;
    main.Item("miReson")->trigger();
    EXPECT_TRUE(ResonForm->isVisible());
    ASSERT_EQ(script.Prompts().size(), 1u);
    // The single prompt comes from the first trigger; the second trigger, with the window already
    // visible, adds none.
    EXPECT_EQ(script.Prompts()[0].text.substr(script.Prompts()[0].text.size() - 9), "Errors: 2");
    main.Item("miReson")->trigger();
    EXPECT_EQ(script.Prompts().size(), 1u);
    delete ResonForm;
    rig.k.Skalar->PowMeas = false;
    SweepHooks = old;
}

TEST_F(ResonFrmTest, LayoutSectionRoundTrip) {
    TIniFile ini;
    // Values below 10 are clamped to 10 when read.
    ini.WriteInteger("ResonForm", "Qmin", 5); // below 10: clamped
    ini.WriteInteger("ResonForm", "CurveType", 2);
    ini.WriteInteger("ResonForm", "Method", 7); // clamped to 3
    ini.WriteString("ResonForm", "DbForSimp2", "4.5");
    // Text that is not a number leaves this entry at its default when read.
    ini.WriteString("ResonForm", "DbForAdv", "x"); // default
    ini.WriteString("ResonForm", "DbCompar", "6");
    ini.WriteString("ResonForm", "SmooWin", "11");
    ini.WriteInteger("ResonForm", "SrcCurve", 2);
    ini.WriteBool("ResonForm", "ShowQu", true);
    form->ReadStp(ini);
    EXPECT_EQ(form->Qmin, 10);
    EXPECT_EQ(form->PeakDipIndex(), 2);
    EXPECT_EQ(form->cbMethod->currentIndex(), 3);
    EXPECT_EQ(form->DbForMethod[1], 4.5L);
    EXPECT_EQ(form->DbForMethod[3], 6);
    EXPECT_EQ(form->edDb->text().toStdString(), "6");
    EXPECT_EQ(form->edSmooth->text().toStdString(), "11");
    EXPECT_TRUE(form->ShowQu);
    // Reading the layout never shows the form.
    EXPECT_FALSE(form->isVisible());

    TIniFile out;
    form->WriteStp(out);
    for (auto [key, value] : {std::pair{"Qmin", "10"},
                              {"CurveType", "2"},
                              {"Method", "3"},
                              {"DbForSimp1", "3"},
                              {"DbForSimp2", "4.5"},
                              {"DbFor3L", "3"},
                              {"DbForAdv", "6"},
                              {"DbCompar", "6"},
                              {"SmooWin", "11"},
                              {"SrcCurve", "2"}})
        EXPECT_EQ(out.ReadString("ResonForm", key, "?"), value) << key;
    // The form was never shown, so Visible is written as false, while ShowQu keeps the value that
    // was read.
    EXPECT_FALSE(out.ReadBool("ResonForm", "Visible", true));
    EXPECT_TRUE(out.ReadBool("ResonForm", "ShowQu", false));
}

} // namespace
