#include "recipeprinting.h"

#include "nutrition/nutritionfacts.h"
#include "recipedetail.h"
#include "resources/platformservices.h"
#include "resources/printeddocument.h"
#include "ui_mainwindow.h"

#include <QFontMetricsF>
#include <QPagedPaintDevice>
#include <QPainter>
#include <QTextLayout>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace pomvale {

RecipePrinting::RecipePrinting(Ui::MainWindow& ui, PlatformServices& services, const RecipeDetail& detail,
                               QObject* parent)
    : QObject(parent)
    , m_ui(ui)
    , m_services(services)
    , m_detail(detail)
{
    connect(m_ui.按钮4, &QPushButton::clicked, this, &RecipePrinting::OnPrintClicked);
}

void RecipePrinting::OnPrintClicked()
{
    const QString name = m_ui.列表框1->SelectedName();
    if (name.isEmpty()) {
        m_services.ShowMessage(u"请选择要打印的菜谱"_s);
        return;
    }
    // The recipe on show is printed with its texts whole, so a recipe opened from the ranking prints under the
    // list's name.
    const ShownRecipe& shown = m_detail.RecipeOnShow();
    PrintedDocument document{PrintedRecipeText(name, shown.ingredients, shown.method, shown.tip), {}};
    // A name without a recipe row has no values to tabulate; a row without any value has nothing to put in one.
    if (shown.nutrition && !shown.nutrition->Facts().empty()) {
        document.tables << NutritionTable(*shown.nutrition);
    }
    m_services.PrintDocument(document);
}

QString PrintedRecipeText(const QString& name, const QString& ingredients, const QString& method, const QString& tip)
{
    return name + u"\r\n"_s + ingredients + u"\r\n烹饪方法:"_s + method + u"\r\n健康提示:"_s + tip;
}

namespace {

// Lays lines, rules and table rows down a page from the top, starting a new page when the next piece does not fit.
class PageWriter
{
public:
    PageWriter(QPainter& painter, QPagedPaintDevice& device, const QFont& font)
        : m_painter(painter)
        , m_device(device)
        , m_font(font)
        , m_bold(font)
        , m_width(device.width())
        , m_height(device.height())
    {
        m_bold.setBold(true);
    }

    // Texts typed on other systems may break lines with "\n" alone; each break starts a printed line.
    void WriteText(const QString& text, const QFont& font)
    {
        const QStringList lines = QString(text).replace(u"\r\n"_s, u"\n"_s).split(u'\n');
        for (const QString& line : lines) {
            QTextLayout layout(line, font, &m_device);
            layout.beginLayout();
            for (QTextLine row = layout.createLine(); row.isValid(); row = layout.createLine()) {
                row.setLineWidth(m_width);
            }
            layout.endLayout();
            for (int i = 0; i < layout.lineCount(); ++i) {
                const QTextLine row = layout.lineAt(i);
                MakeRoom(row.height());
                row.draw(&m_painter, QPointF(0, m_top - row.y()));
                m_top += row.height();
            }
        }
    }

    void WriteTable(const PrintedTable& table)
    {
        const QFontMetricsF metrics(m_font, &m_device);
        m_top += metrics.height(); // a blank line between the text and the table
        WriteText(table.caption, m_bold);
        // As narrow as a label on a packet allows, and no wider than the page.
        const qreal width = std::min(m_width, qreal(m_device.logicalDpiX()) * 5.0);
        const qreal rowHeight = metrics.height() * 1.5;
        const qreal padding = metrics.averageCharWidth();
        // The item's name takes the widest column; amounts and percentages line up on the right.
        const QList<qreal> shares{0.44, 0.34, 0.22};
        const auto drawRow = [&](const QStringList& cells, const QFont& font) {
            m_painter.setFont(font);
            qreal left = 0;
            for (qsizetype column = 0; column < cells.size() && column < shares.size(); ++column) {
                const qreal cellWidth = width * shares.at(column);
                const QRectF cell(left + padding, m_top, cellWidth - 2 * padding, rowHeight);
                const Qt::Alignment alignment = column == 0 ? Qt::AlignLeft : Qt::AlignRight;
                m_painter.drawText(cell, alignment | Qt::AlignVCenter, cells.at(column));
                left += cellWidth;
            }
            m_top += rowHeight;
        };
        const qreal thin = m_device.logicalDpiX() / 150.0;
        const auto rule = [&](qreal thickness) {
            m_painter.fillRect(QRectF(0, m_top - thickness / 2, width, thickness), Qt::black);
        };
        // The header comes again at the top of every page the table runs on to.
        const auto startPart = [&] {
            rule(thin * 2);
            drawRow(table.header, m_bold);
            rule(thin);
        };
        MakeRoom(rowHeight * 2);
        qreal partTop = m_top;
        startPart();
        for (const QStringList& row : table.rows) {
            if (m_top + rowHeight > m_height) {
                rule(thin * 2);
                Frame(partTop, width, thin);
                m_device.newPage();
                m_top = 0;
                partTop = m_top;
                startPart();
            }
            drawRow(row, m_font);
        }
        rule(thin * 2);
        Frame(partTop, width, thin);
        m_painter.setFont(m_font);
        if (!table.note.isEmpty()) {
            m_top += metrics.height() / 2;
            WriteText(table.note, m_font);
        }
    }

private:
    void MakeRoom(qreal height)
    {
        if (m_top > 0 && m_top + height > m_height) {
            m_device.newPage();
            m_top = 0;
        }
    }

    // The table's two sides, from the top of its part on this page down to here.
    void Frame(qreal top, qreal width, qreal thickness)
    {
        m_painter.fillRect(QRectF(0, top, thickness, m_top - top), Qt::black);
        m_painter.fillRect(QRectF(width - thickness, top, thickness, m_top - top), Qt::black);
    }

    QPainter& m_painter;
    QPagedPaintDevice& m_device;
    QFont m_font;
    QFont m_bold;
    qreal m_width;
    qreal m_height;
    qreal m_top = 0;
};

} // namespace

void PrintDocumentPages(const PrintedDocument& document, QPagedPaintDevice& device)
{
    // Margins wide enough for any printer's unprintable edge and for binding; a printer that needs more keeps its own.
    device.setPageMargins(QMarginsF(20, 20, 20, 20), QPageLayout::Millimeter);
    QPainter painter;
    if (!painter.begin(&device)) {
        return;
    }
    // Point sizes keep the print the same size at any printer resolution.
    QFont font(u"宋体"_s);
    font.setPointSizeF(12);
    const QFont deviceFont(font, &device);
    painter.setFont(deviceFont);
    PageWriter writer(painter, device, deviceFont);
    writer.WriteText(document.text, deviceFont);
    for (const PrintedTable& table : document.tables) {
        writer.WriteTable(table);
    }
    painter.end();
}

} // namespace pomvale
