#pragma once
// The test stand-in for the program's exec(). Every dialog shown through RunModal is shown without
// modality, the next script registered for its objectName runs on it (acting on its children by
// objectName), and the dialog's result is returned once it has ended. A dialog its script leaves
// open, or one nobody expected, fails the test at once and is closed: no test ever blocks. Nested
// dialogs (a message shown from a button of another dialog) go through the same runner.
#include "foundation/widgets/UModalRunner.h"

#include <QAbstractButton>
#include <QDialog>
#include <QStringList>
#include <QTest>
#include <functional>
#include <gtest/gtest.h>
#include <map>
#include <vector>

class TScriptedModalRunner {
public:
    using TScript = std::function<void(QDialog& Dialog)>;

    TScriptedModalRunner() {
        FPrevious = SetModalRunner([this](QDialog& Dialog) { return Run(Dialog); });
    }
    ~TScriptedModalRunner() {
        SetModalRunner(std::move(FPrevious));
        for (const auto& [name, scripts] : FScripts)
            if (!scripts.empty())
                ADD_FAILURE() << scripts.size() << " script(s) for dialog \"" << name.toStdString() << "\" never ran";
    }
    TScriptedModalRunner(const TScriptedModalRunner&) = delete;
    TScriptedModalRunner& operator=(const TScriptedModalRunner&) = delete;

    // The next dialog of that objectName runs this script; scripts of one name run in order.
    void Expect(const QString& ObjectName, TScript Script) { FScripts[ObjectName].push_back(std::move(Script)); }
    // Every dialog of that objectName that finds no Expect script waiting runs this one, as often
    // as such dialogs come (never included): for a run whose later dialogs depend on what happened.
    void Answer(const QString& ObjectName, TScript Script) { FStanding[ObjectName] = std::move(Script); }
    // The objectNames of the dialogs in the order they were shown, and their results in the order
    // they ended (a nested dialog ends before the one that opened it).
    [[nodiscard]] const QStringList& Shown() const { return FShown; }
    [[nodiscard]] const QList<int>& Results() const { return FResults; }

private:
    int Run(QDialog& Dialog) {
        const QString name = Dialog.objectName();
        FShown << name;
        TScript script;
        if (auto found = FScripts.find(name); found != FScripts.end() && !found->second.empty()) {
            script = std::move(found->second.front());
            found->second.erase(found->second.begin());
        } else if (auto standing = FStanding.find(name); standing != FStanding.end()) {
            script = standing->second;
        } else {
            ADD_FAILURE() << "unexpected dialog \"" << name.toStdString() << "\"";
            FResults << QDialog::Rejected;
            return QDialog::Rejected;
        }

        bool ended = false;
        const QMetaObject::Connection watch = QObject::connect(&Dialog, &QDialog::finished, [&ended] { ended = true; });
        Dialog.setWindowModality(Qt::NonModal);
        Dialog.show();
        script(Dialog);
        QObject::disconnect(watch);
        if (!ended) {
            ADD_FAILURE() << "dialog \"" << name.toStdString() << "\" left open by its script";
            Dialog.done(QDialog::Rejected);
        }
        FResults << Dialog.result();
        return Dialog.result();
    }

    std::map<QString, std::vector<TScript>> FScripts;
    std::map<QString, TScript> FStanding;
    QStringList FShown;
    QList<int> FResults;
    TModalRunner FPrevious;
};

// What a script does with a dialog; children are found by objectName and a missing one fails.
namespace ModalScript {
template <typename T = QWidget> T* Child(QDialog& Dialog, const QString& Name) {
    T* child = Dialog.findChild<T*>(Name);
    if (!child)
        ADD_FAILURE() << "dialog \"" << Dialog.objectName().toStdString() << "\" has no " << Name.toStdString();
    return child;
}

// A left click with the mouse, as the user makes it (a disabled button ignores it).
inline void Click(QDialog& Dialog, const QString& Name) {
    if (QWidget* widget = Child(Dialog, Name))
        QTest::mouseClick(widget, Qt::LeftButton, Qt::NoModifier, widget->rect().center());
}

// Gives the named child the focus (none: the focus stays where it is) and presses the key there.
inline void PressKey(QDialog& Dialog, Qt::Key Key, const QString& FocusName = QString()) {
    QWidget* target = &Dialog;
    if (!FocusName.isEmpty()) {
        target = Child(Dialog, FocusName);
        if (!target)
            return;
        target->setFocus(Qt::OtherFocusReason);
    } else if (Dialog.focusWidget()) {
        target = Dialog.focusWidget();
    }
    QTest::keyClick(target, Key);
}

// The window's close box.
inline void CloseBox(QDialog& Dialog) {
    Dialog.close();
}

// One dialog of a sequence: its objectName, its answer, and whether something is to happen while
// it is open, before the answer (an event its loop would run).
struct TStep {
    QString Name;
    TScriptedModalRunner::TScript Answer;
    bool Inside = false;
};

// Expects the dialogs in their order; Inside runs in each step marked for it. The names expected.
inline QStringList ExpectSteps(TScriptedModalRunner& Runner, const std::vector<TStep>& Steps,
                               const std::function<void()>& Inside) {
    QStringList names;
    for (const TStep& step : Steps) {
        names << step.Name;
        Runner.Expect(step.Name, [step, Inside](QDialog& Dialog) {
            if (step.Inside)
                Inside();
            step.Answer(Dialog);
        });
    }
    return names;
}
} // namespace ModalScript
