// The markers manager's panel captions: "M1" .. "M9" with the digit as the
// access key, which takes the focus into its marker's panel and changes
// nothing.

#include "ui/DlgMrk.h"

#include "core/Globals.h"
#include "support/UiApp.h"
#include "ui/Displ.h"
#include "ui/MrkD.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>

namespace {

class MarkersManagerKeys : public ::testing::Test {
  protected:
    void SetUp() override {
        UiApp();
        FreeGlobals();
        CreateGlobals();
    }
    void TearDown() override { FreeGlobals(); }
};

// Alt+digit reaches the panel's first control that can take the focus: its
// device choice, or its ON box in a time-domain display where the device
// is fixed. The marker set stays as it was: nothing is clicked.
TEST_F(MarkersManagerKeys, DigitKeyFocusesItsPanelWithoutChangingTheMarker) {
    struct Case {
        int marker;
        int type;
        bool toOnBox;
    };
    const Case cases[] = {
        {1, DtLogMag, false}, {5, DtLogMag, false}, {9, DtLogMag, false},
        {2, DtTrueTdr, true}, {9, DtTrueTdr, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("marker " + std::to_string(c.marker) + ", type " + std::to_string(c.type));
        DisplObj->Typ = static_cast<uint8_t>(c.type);
        for (int n = 1; n <= TypMrkMax; ++n)
            MrkSet.IsOn[n] = n <= 3;
        MrkSet.MrkChnl[c.marker] = 5; // following the scalar trace, not the first choice
        MrkSet.Some = true;
        const TypMrk before = MrkSet;
        TDlgMark dlg;
        const TDlgMark::TPanel& p = dlg.Panels[static_cast<size_t>(c.marker)];
        EXPECT_EQ(p.Label->text(), QString("M&%1").arg(c.marker));
        // A caption with a buddy draws its '&' as the underlined key.
        EXPECT_NE(p.Label->buddy(), nullptr);
        dlg.show();
        dlg.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&dlg));
        dlg.bCancel->setFocus();
        QTest::keyClick(&dlg, static_cast<Qt::Key>(Qt::Key_0 + c.marker), Qt::AltModifier);
        QWidget* expected = c.toOnBox ? static_cast<QWidget*>(p.On) : p.Refl;
        EXPECT_EQ(QApplication::focusWidget(), expected)
            << (QApplication::focusWidget() ? QApplication::focusWidget()->metaObject()->className()
                                            : "no focus");
        EXPECT_TRUE(p.Sca->isChecked());
        EXPECT_FALSE(p.Refl->isChecked());
        EXPECT_EQ(MrkSet, before);
        dlg.bCancel->click();
    }
}

} // namespace
