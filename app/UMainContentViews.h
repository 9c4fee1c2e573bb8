#pragma once

class TMainPresenter;
struct TMainPresenterContext;

// The content views: which one is shown, the selection and the sub-presenters' views.
class TMainContentViews {
public:
    TMainContentViews(TMainPresenter& Presenter, TMainPresenterContext& Context);

    // Shows FCurrentView again through its show operation, then passes the selection on.
    void RefreshCurrentView();
    // The view's selection to the enabling of the actions.
    void SelectionChanged();
    bool ExitSubViews(bool Force);

private:
    TMainPresenter& FPresenter;
    TMainPresenterContext& FContext;
};
