/*
 * Keeps one process-wide list of views, searched linearly by id through Find, which every lookup
 * shares. Registration refuses a taken id or an empty creator. Registration and removal both call
 * the optional change handler after the list has changed. CreateView calls the stored creator on
 * every request.
 */
#include "ui/navbar/UNavBarView.h"

TNavBarViewFactory& TNavBarViewFactory::Instance() {
    // Function-local static: built on the first call, and initialised only once even when several
    // threads reach it together.
    static TNavBarViewFactory factory;
    return factory;
}

const TNavBarViewFactory::TEntry* TNavBarViewFactory::Find(int Id) const {
    for (const TEntry& entry : FEntries)
        if (entry.Id == Id)
            return &entry;
    return nullptr;
}

bool TNavBarViewFactory::RegisterView(int Id, const QString& Name, TCreator Creator) {
    // An empty creator is refused as well, so CreateView never calls an empty function.
    if (Find(Id) || !Creator)
        return false;
    FEntries.append({Id, Name, std::move(Creator)});
    if (FOnChange)
        FOnChange(Id, true);
    return true;
}

bool TNavBarViewFactory::UnregisterView(int Id) {
    for (qsizetype i = 0; i < FEntries.size(); ++i) {
        if (FEntries[i].Id == Id) {
            FEntries.removeAt(i);
            if (FOnChange)
                FOnChange(Id, false);
            return true;
        }
    }
    return false;
}

bool TNavBarViewFactory::IsRegistered(int Id) const {
    return Find(Id) != nullptr;
}

QString TNavBarViewFactory::ViewName(int Id) const {
    const TEntry* entry = Find(Id);
    return entry ? entry->Name : QString();
}

QList<int> TNavBarViewFactory::Ids() const {
    QList<int> ids;
    for (const TEntry& entry : FEntries)
        ids.append(entry.Id);
    return ids;
}

std::shared_ptr<INavBarView> TNavBarViewFactory::CreateView(int Id) const {
    const TEntry* entry = Find(Id);
    return entry ? entry->Creator() : nullptr;
}
