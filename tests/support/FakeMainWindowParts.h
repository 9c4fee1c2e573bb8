/*
 * Builds a small widget tree that mirrors the main window's named parts and hands it out as a
 * TMainWindowParts. Every widget made in the constructor has Form as its parent or ancestor, so Qt
 * deletes them with Form and the raw pointer fields need no cleanup. Parts() copies those pointers
 * and the addresses of the image lists, and its two lambdas capture this, so this object must
 * outlive every TMainWindowParts it returned. A test can fill LocalizerTexts or set Presenter
 * after calling Parts(), because both lambdas read the fields each time they are called.
 */
#pragma once
// A stand-in for the main window's own components, so the window's grid and action parts can be
// tested without the window: a form with the side bar, the client-area panels, the caption, the
// three action buttons and image lists over a test folder.
#include "MockPresenters.h"
#include "ui/navbar/frmMenuSidebar.h"
#include "ui/window/UMainWindowParts.h"

#include <QHash>
#include <QLabel>
#include <QMainWindow>
#include <QPushButton>
#include <QWidget>
#include <gmock/gmock.h>

struct TFakeMainWindowParts {
    // Each image list gets the folder and a file name pattern whose %1 is filled per image; an
    // empty folder is passed on unchanged.
    explicit TFakeMainWindowParts(const QString& GraphicsFolder = QString())
        : Location(GraphicsFolder, QStringLiteral("location_%1.png")),
          Glyphs(GraphicsFolder, QStringLiteral("glyph_%1.png")),
          Alerts(GraphicsFolder, QStringLiteral("alert_%1.png")) {
        Form.setObjectName(QStringLiteral("FormMain"));
        Form.resize(1024, 800);
        // setCentralWidget makes Form own the client panel, so everything parented below it goes
        // away with Form.
        auto* client = new QWidget(&Form);
        client->setObjectName(QStringLiteral("PanelClient"));
        Form.setCentralWidget(client);
        // The sidebar ends at x 245 (15 + 230), so the caption and client area start to its right
        // at 260 without overlapping it.
        Sidebar = new TFrameMenuSidebar(client);
        Sidebar->setGeometry(15, 0, 230, 760);
        PanelClientArea = new QWidget(client);
        PanelClientArea->setObjectName(QStringLiteral("PanelClientArea"));
        // The client area starts at y 36, just below the 30-pixel caption at y 0.
        PanelClientArea->setGeometry(260, 36, 540, 700);
        PanelActions = new QWidget(PanelClientArea);
        PanelActions->setObjectName(QStringLiteral("PanelActions"));
        // The action panel spans y 600 to 675 inside the 700-pixel client area.
        PanelActions->setGeometry(0, 600, 540, 75);
        GridCaption = new QLabel(client);
        GridCaption->setObjectName(QStringLiteral("cxLabelGridCaption"));
        GridCaption->setGeometry(260, 0, 540, 30);
        // The buttons are made only after PanelActions is assigned; MakeButton parents them to it,
        // and with a null parent they would be top-level widgets not owned by Form.
        Install = MakeButton(QStringLiteral("cxButtonInstall"));
        Delete = MakeButton(QStringLiteral("cxButtonDelete"));
        Move = MakeButton(QStringLiteral("cxButtonMove"));
    }

    [[nodiscard]] TMainWindowParts Parts() {
        TMainWindowParts parts;
        parts.Form = &Form;
        parts.Sidebar = Sidebar;
        parts.PanelClientArea = PanelClientArea;
        parts.PanelActions = PanelActions;
        parts.cxLabelGridCaption = GridCaption;
        parts.cxButtonInstall = Install;
        parts.cxButtonDelete = Delete;
        parts.cxButtonMove = Move;
        parts.cxImageListLocation = &Location;
        parts.cxImageListGlyphs = &Glyphs;
        parts.cxImageListAlertMessage = &Alerts;
        // An id the test did not add returns the English text unchanged.
        parts.LocalizerText = [this](const QString& Id, const QString& English) {
            return LocalizerTexts.value(Id, English);
        };
        // Returns the current Presenter at call time, so it is null until a test sets it.
        parts.Presenter = [this] { return Presenter; };
        return parts;
    }

    QMainWindow Form;
    TFrameMenuSidebar* Sidebar = nullptr;
    QWidget* PanelClientArea = nullptr;
    QWidget* PanelActions = nullptr;
    QLabel* GridCaption = nullptr;
    QPushButton* Install = nullptr;
    QPushButton* Delete = nullptr;
    QPushButton* Move = nullptr;
    TImageList Location;
    TImageList Glyphs;
    TImageList Alerts;
    QHash<QString, QString> LocalizerTexts;
    // Null until a test sets it, as before the window's SetPresenter.
    std::shared_ptr<testing::NiceMock<TMockPresenterMain>> Presenter;

private:
    // Only the size is set, so all three buttons sit at the panel's top-left corner until the code
    // under test lays them out.
    QPushButton* MakeButton(const QString& Name) {
        auto* button = new QPushButton(PanelActions);
        button->setObjectName(Name);
        button->resize(120, 25);
        return button;
    }
};
