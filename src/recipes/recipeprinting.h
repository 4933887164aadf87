#pragma once

#include <QObject>
#include <QString>

class QPagedPaintDevice;

namespace Ui {
class MainWindow;
}

namespace pomvale {

class PlatformServices;
class RecipeDetail;
struct PrintedDocument;

// The print button: the recipe chosen in the recipe list, as the detail panels show it, printed as one block of
// text followed by its nutrition table.
class RecipePrinting : public QObject
{
    Q_OBJECT

public:
    RecipePrinting(Ui::MainWindow& ui, PlatformServices& services, const RecipeDetail& detail,
                   QObject* parent = nullptr);

    void OnPrintClicked();

private:
    Ui::MainWindow& m_ui;
    PlatformServices& m_services;
    const RecipeDetail& m_detail;
};

// The printed text: the name, the ingredient lines, then the cooking method and the health tip, each after
// its caption; lines are separated by "\r\n".
QString PrintedRecipeText(const QString& name, const QString& ingredients, const QString& method, const QString& tip);

// Lays a document onto the pages of a printer or PDF device in 宋体: its text first, a new printed line at every
// line break, long lines wrapped to the page's width; then each table, ruled, under its caption, with its note.
// Whatever does not fit a page goes on to the next, and a table carried over repeats its header row. Every
// printer of the program uses it.
void PrintDocumentPages(const PrintedDocument& document, QPagedPaintDevice& device);

} // namespace pomvale
