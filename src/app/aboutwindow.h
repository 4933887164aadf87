#pragma once

#include <QDialog>

#include <memory>

namespace Ui {
class AboutWindow;
}

namespace pomvale {

struct Settings;

// The product, the publisher's addresses and the disclaimer; modal.
class AboutWindow : public QDialog
{
    Q_OBJECT

public:
    explicit AboutWindow(const Settings& settings, QWidget* parent = nullptr);
    ~AboutWindow() override;

private:
    std::unique_ptr<Ui::AboutWindow> m_ui;
};

} // namespace pomvale
