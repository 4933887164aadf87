#pragma once

#include <QString>

#include <memory>

namespace pomvale {

class MainWindow;
class PlatformServices;

// Builds the main window on the database beside the program. When the database cannot be opened the user
// is told "数据库打开失败" and nothing is returned; the program then ends with exit code 0.
std::unique_ptr<MainWindow> StartMainWindow(const QString& programDirectory, PlatformServices& services);

} // namespace pomvale
