// The test doubles stand in for every operation of their interfaces: a double that misses one
// (or an interface that gains one) stops compiling here, not in a later presenter test.
#include "support/MockPresenters.h"
#include "support/MockViews.h"

#include <type_traits>

static_assert(!std::is_abstract_v<TMockPresenter>);
static_assert(!std::is_abstract_v<TMockPresenterMain>);
static_assert(!std::is_abstract_v<TMockView>);
static_assert(!std::is_abstract_v<TMockViewMain>);
static_assert(!std::is_abstract_v<TMockViewDevice>);
static_assert(!std::is_abstract_v<TMockViewActions>);
static_assert(!std::is_abstract_v<TMockViewGpxManager>);
static_assert(!std::is_abstract_v<TMockViewProgress>);
static_assert(!std::is_abstract_v<TMockExecuteAction>);
static_assert(!std::is_abstract_v<TMockPresenterSettings>);
static_assert(!std::is_abstract_v<TMockPresenterNetworkSettings>);
static_assert(!std::is_abstract_v<TMockPresenterShopSettings>);
static_assert(!std::is_abstract_v<TMockViewSettings>);
static_assert(!std::is_abstract_v<TMockViewNetworkSettings>);
static_assert(!std::is_abstract_v<TMockViewShopSettings>);

// The faces stand apart: nobody reaches one face from another.
static_assert(!std::is_base_of_v<IView, IViewMain> && !std::is_base_of_v<IPresenter, IPresenterMain>);
