#pragma once

#include <QDialog>

#include <memory>

namespace Ui {
class HelpWindow;
}

namespace pomvale {

// How to use the program; modal, closed with the window's own close button.
class HelpWindow : public QDialog
{
    Q_OBJECT

public:
    explicit HelpWindow(QWidget* parent = nullptr);
    ~HelpWindow() override;

private:
    std::unique_ptr<Ui::HelpWindow> m_ui;
};

} // namespace pomvale
