#pragma once
#include <QMenu>
#include <QSize>
#include <QStringList>
#include <functional>

class QListView;
class QModelIndex;

// The filter list of a grid column: "(All)" and then each of the column's values, the value in
// force checked, drawn as the entries of a menu are. Choosing an entry (a click, or Enter on the
// highlighted one) calls OnChosen with its value (empty for "(All)") and closes the list.
//
// A column may hold tens of thousands of values: the entries are the rows of one list view inside
// the menu, not one menu action each, so the list is made in one pass and draws only what is seen.
class TGridFilterList : public QMenu {
    Q_OBJECT
public:
    explicit TGridFilterList(QWidget* Parent = nullptr);
    // The list view asks this list for its rows: it goes first.
    ~TGridFilterList() override;

    // Call after the menu's font is set: the entries are measured in it.
    void SetEntries(const QString& AllText, const QStringList& Values, const QString& Current);

    std::function<void(const QString& Value)> OnChosen;

    // The entries' menu texts ("(All)" first; an "&" of a value is doubled, as a menu item shows it),
    // the checked entry (-1 for none) and what a click on an entry does.
    [[nodiscard]] QStringList Entries() const;
    [[nodiscard]] int CheckedEntry() const { return FChecked; }
    void Choose(int Entry);
    [[nodiscard]] QListView* List() const { return FList; }

    // How a menu item of this menu shows the entry; for the entries' delegate.
    void InitEntryOption(QStyleOptionMenuItem& Option, int Entry, bool Highlighted) const;
    [[nodiscard]] QSize EntrySize() const { return FEntrySize; }
    [[nodiscard]] int EntryCount() const { return static_cast<int>(FValues.size()) + 1; }
    [[nodiscard]] QString EntryText(int Entry) const;

private:
    QListView* FList = nullptr;
    QString FAllText;
    QStringList FValues;
    int FChecked = -1;
    QSize FEntrySize;
    bool FChosen = false;
};
