/*
 * Checks that every RunModal call goes through the replaceable runner and that a parentless dialog
 * is kept above the main window. It also checks that the scripted runner plays one queued script
 * per dialog name in order, nests dialogs, and reports left-open, unexpected and unused scripts at
 * once.
 */
#include "foundation/widgets/UModalRunner.h"
#include "support/ScriptedModalRunner.h"

#include <QDialog>
#include <QPushButton>
#include <QWindow>
#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

namespace {

// The object name is what the scripted runner matches scripts against.
std::unique_ptr<QDialog> namedDialog(const char* name) {
    auto dialog = std::make_unique<QDialog>();
    dialog->setObjectName(QLatin1String(name));
    return dialog;
}

TEST(ModalRunner, EveryShowingGoesThroughTheRunnerInPlace) {
    auto dialog = namedDialog("FormA");
    QList<bool> modalSeen;
    // SetModalRunner returns the runner it replaces, and the runner's return value becomes the
    // result of RunModal.
    const TModalRunner previous = SetModalRunner([&](QDialog& d) {
        modalSeen << IsRunningModal(d);
        return 42;
    });
    EXPECT_EQ(RunModal(*dialog), 42);
    EXPECT_EQ(modalSeen, QList<bool>{true});
    EXPECT_FALSE(IsRunningModal(*dialog)) << "only while it runs";
    // Restoring hands back the test's runner, which is non-empty.
    EXPECT_TRUE(static_cast<bool>(SetModalRunner(previous)));
}

TEST(ModalRunner, AParentlessDialogStaysAboveTheMainWindow) {
    auto main = std::make_unique<QWidget>();
    SetMainWindowForDialogs(main.get());
    auto parentless = namedDialog("FormA");
    QWidget owner;
    QDialog owned(&owner);
    QList<const QWindow*> parents;
    const TModalRunner previous = SetModalRunner([&](QDialog& d) {
        // The window handle may be absent, so a missing one is recorded as no parent.
        parents << (d.windowHandle() ? d.windowHandle()->transientParent() : nullptr);
        return 0;
    });
    RunModal(*parentless);
    RunModal(owned);
    // Once the window is gone, dialogs are shown as they come.
    main.reset();
    auto later = namedDialog("FormB");
    RunModal(*later);
    SetModalRunner(previous);
    ASSERT_EQ(parents.size(), 3);
    // Only the parentless dialog got the main window as its transient parent.
    EXPECT_NE(parents[0], nullptr);
    EXPECT_EQ(parents[1], nullptr) << "a dialog with a parent keeps its own";
    EXPECT_EQ(parents[2], nullptr);
}

TEST(ScriptedModalRunner, RunsTheScriptOfEachNameInOrderAndNestsDialogs) {
    auto outer = namedDialog("FormOuter");
    auto inner = namedDialog("FormInner");
    auto* button = new QPushButton(outer.get());
    button->setObjectName(QStringLiteral("ButtonAsk"));
    int innerResult = -1;
    // Clicking the button runs the inner dialog while the outer one is still showing.
    QObject::connect(button, &QPushButton::clicked, [&] { innerResult = RunModal(*inner); });

    TScriptedModalRunner runner;
    // Scripts for a name run in the order queued, so the outer dialog's second showing takes the
    // second FormOuter script.
    runner.Expect("FormOuter", [](QDialog& d) {
        EXPECT_TRUE(d.isVisible());
        EXPECT_FALSE(d.isModal()) << "shown without modality";
        ModalScript::Click(d, QStringLiteral("ButtonAsk"));
        EXPECT_TRUE(d.isVisible()) << "the nested dialog has ended, this one still runs";
        d.done(6);
    });
    runner.Expect("FormInner", [](QDialog& d) { d.done(7); });
    runner.Expect("FormOuter", [](QDialog& d) { d.done(2); });
    EXPECT_EQ(RunModal(*outer), 6);
    EXPECT_EQ(innerResult, 7);
    EXPECT_EQ(RunModal(*outer), 2);
    EXPECT_EQ(runner.Shown(), QStringList({"FormOuter", "FormInner", "FormOuter"}));
}

TEST(ScriptedModalRunner, FailsAtOnceInsteadOfHanging) {
    auto dialog = namedDialog("FormLeftOpen");
    // A script that does not close its dialog fails the test, hides the dialog and yields Rejected
    // instead of hanging.
    EXPECT_NONFATAL_FAILURE(
        {
            TScriptedModalRunner runner;
            runner.Expect("FormLeftOpen", [](QDialog&) {});
            EXPECT_EQ(RunModal(*dialog), QDialog::Rejected);
        },
        "left open by its script");
    EXPECT_FALSE(dialog->isVisible());

    EXPECT_NONFATAL_FAILURE(
        {
            TScriptedModalRunner runner;
            EXPECT_EQ(RunModal(*dialog), QDialog::Rejected);
        },
        "unexpected dialog \"FormLeftOpen\"");
    // A script still queued when the runner goes out of scope is reported as never run.
    EXPECT_NONFATAL_FAILURE(
        {
            TScriptedModalRunner runner;
            runner.Expect("FormNeverShown", [](QDialog&) {});
        },
        "never ran");
}

} // namespace
