#pragma once

#include "app/mainwindow.h"
#include "base/appcontext.h"
#include "base/startup.h"
#include "run/metersession.h"

#include <memory>
#include <string>

namespace zrm::test {

// Makes what main() makes for the main window on a program folder: the
// context, the first meter's session and the window that shows it, paced by
// clock. Those of an earlier call go first, the window before the session
// before the context.
inline void openMainWindow(const std::string& folder, std::unique_ptr<AppContext>& context,
                           std::unique_ptr<MeterSession>& session,
                           std::unique_ptr<MainWindow>& window,
                           PaceClock& clock = PaceClock::system()) {
    window.reset();
    session.reset();
    context = std::make_unique<AppContext>();
    initialiseContext(*context, folder);
    session = std::make_unique<MeterSession>(*context, kFirstMeterName);
    window = std::make_unique<MainWindow>(*session, nullptr, clock);
}

} // namespace zrm::test
