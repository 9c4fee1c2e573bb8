#include "app/core/UNullMainView.h"

TMainViewFaces TNullMainView::Faces() {
    return {this, this, this, this, this, this};
}

TMainViewFaces NullMainViewFaces() {
    // Stateless: one for the whole run.
    static TNullMainView view;
    return view.Faces();
}
