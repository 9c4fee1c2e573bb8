#pragma once
#include <QLoggingCategory>

// What the main presenter logs: failures it runs on without (the registry monitor, saving the
// settings at exit, aborting a job at exit).
Q_DECLARE_LOGGING_CATEGORY(lcMainPresenter)
