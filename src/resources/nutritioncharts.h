#pragma once

#include <QString>
#include <QWidget>

#include <vector>

namespace pomvale {

// One bar of the NRV chart: a nutrient's amount as a percentage of its reference value.
struct PercentBar
{
    QString name;
    double percent = 0.0;
    bool lowerBound = false; // the true amount may be higher
};

// Horizontal bars of NRV%, one per nutrient, with a mark at 100 %. Bars past the scale's end are drawn broken,
// with their figure beside them. Painted afresh from its bars; it reads nothing else.
class NrvChart : public QWidget
{
    Q_OBJECT

public:
    explicit NrvChart(QWidget* parent = nullptr);

    void SetBars(std::vector<PercentBar> bars);
    const std::vector<PercentBar>& Bars() const { return m_bars; }

    // The percentage at the right end of the scale: 100 or the largest bar rounded up to 50, at most 300.
    double ScaleEnd() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    std::vector<PercentBar> m_bars;
};

// One of the three sources of energy: its share and the range recommended for it, all in percent.
struct RangeShare
{
    QString name;
    double percent = 0.0;
    double low = 0.0;
    double high = 0.0;
};

// The share of energy from each source on a scale of 0–100 %, each over the band of its recommended range; a
// share inside its range is green, one outside orange.
class EnergySplitChart : public QWidget
{
    Q_OBJECT

public:
    explicit EnergySplitChart(QWidget* parent = nullptr);

    // No shares: the chart says that they cannot be worked out. Approximate shares carry a note saying so.
    void SetShares(std::vector<RangeShare> shares, bool approximate);
    const std::vector<RangeShare>& Shares() const { return m_shares; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    std::vector<RangeShare> m_shares;
    bool m_approximate = false;
};

// "18%（建议 10–15%）": a share in whole percent with its range.
QString ShareText(const RangeShare& share);
// A percentage in whole percent, "≥" in front of a lower bound.
QString PercentText(double percent, bool lowerBound = false);

} // namespace pomvale
