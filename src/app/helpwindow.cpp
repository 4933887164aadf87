#include "helpwindow.h"

#include "ui_helpwindow.h"

namespace pomvale {

HelpWindow::HelpWindow(QWidget* parent)
    : QDialog(parent)
    , m_ui(std::make_unique<Ui::HelpWindow>())
{
    m_ui->setupUi(this);
    setFixedSize(size());
}

HelpWindow::~HelpWindow() = default;

} // namespace pomvale
