#pragma once
#include "ui/window/UGridFilterList.h"
#include "ui/window/UMainWindowParts.h"

#include <QMenu>
#include <QObject>
#include <QPointer>
#include <QStackedWidget>
#include <array>
#include <memory>

class QAction;
class TCatalogGridLevel;
class TCatalogTreeView;
class TCatalogGridProxy;
class TCatalogGridModel;

// The content kinds of the catalogue grid, one level each.
enum TCatalogGridLevelKind { glMaps, glSoftware, glPOIs, glTours, glAnnouncers, glCount };

// The main window's catalogue grid: cxGridCatalogItems, a stack of one tree per content kind inside
// the window's client area, its display, populate and selection operations, the view actions and
// the grid's pop-up menu.
class TMainWindowGrids : public QObject, public IMainWindowGrids {
    Q_OBJECT
public:
    explicit TMainWindowGrids(const TMainWindowParts& Parts);
    ~TMainWindowGrids() override;

    void SetHeaderHints() override;
    [[nodiscard]] bool HasActiveLevel() const override { return FActive >= 0; }
    void FitToContent() override;
    [[nodiscard]] QWidget* Grid() const override;

    void DisplaySettings() override;
    void DisplayNetworkSettings() override;
    void DisplayShopSettings() override;
    void DisplayInstalledMaps() override;
    void DisplayAvailableMaps() override;
    void DisplayAdditionalMaps() override;
    void DisplayPOIs() override;
    void DisplaySoftware() override;
    void DisplayTours() override;
    void DisplayAnnouncers() override;
    void DisplayGPXManager() override;
    void HideCatalogItems() override;
    void ShowCatalogItems() override;
    void PopulateInstalledMaps(const QList<TDOCatalogItem>& Data) override;
    void PopulateAvailableMaps(const QList<TDOCatalogItem>& Data) override;
    void PopulateAdditionalMaps(const QList<TDOCatalogItem>& Data) override;
    void PopulatePOIs(const QList<TDOCatalogItem>& Data) override;
    void PopulateSoftware(const QList<TDOCatalogItem>& Data) override;
    void PopulateTours(const QList<TDOCatalogItem>& Data) override;
    void PopulateAnnouncers(const QList<TDOCatalogItem>& Data) override;
    void GetSelection(QStringList& Selection) override;
    void UnselectItems(const QStringList& Selection) override;
    void UpdateItemAvailability(const TDOCatalogItem& DOCatalogItem) override;
    void EnablePOIDescription(bool Enabled) override;
    void EnableCompatibilityDisplay(bool Enabled) override;

    // For tests and the gallery.
    [[nodiscard]] int ActiveLevel() const { return FActive; }
    [[nodiscard]] TCatalogTreeView* Tree(TCatalogGridLevelKind Level) const;
    [[nodiscard]] TCatalogGridModel* Model(TCatalogGridLevelKind Level) const;
    [[nodiscard]] TCatalogGridProxy* Proxy(TCatalogGridLevelKind Level) const;
    // 11 (a header click ticks all) or 10 (it clears all).
    [[nodiscard]] int GlyphState(TCatalogGridLevelKind Level) const;
    [[nodiscard]] int RowHeight() const { return FRowHeight; }
    // The open filter list, or null.
    [[nodiscard]] TGridFilterList* FilterList() const { return FFilterList; }

    // One row of the display table.
    struct TDisplay;

private:
    friend class TCatalogGridLevel;
    void Display(int Which);
    void RunView(int Which);
    void SetActiveLevel(int Level);
    void FillClientArea();
    void SetImageLineTopVisible(bool Visible);
    void ApplySoftwareShopColumn();
    void SelectFocused(bool Tick);
    void OpenFilterList(TCatalogGridLevel& Level, int Column, const QPoint& Position);
    void NotifySelectionChanged();
    void ShowURL(const QString& URL);

    TMainWindowParts FParts;
    QPointer<QStackedWidget> FGrid;
    // What this part made under the window: freed with the part.
    QList<QPointer<QObject>> FMade;
    std::array<std::unique_ptr<TCatalogGridLevel>, glCount> FLevels;
    int FActive = -1;
    int FRowHeight = 0;
    QList<QAction*> FViewActions;
    QAction* FSelectAll = nullptr;
    QAction* FSelectNone = nullptr;
    QMenu* FPopup = nullptr;
    QPointer<TGridFilterList> FFilterList;
};
