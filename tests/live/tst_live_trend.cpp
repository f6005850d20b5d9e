/*
 * Exercises GroupLiveTrend: it records samples only during a live run, converts volume flow to the
 * configured display unit, keeps a sliding time window, skips non-finite readings, coalesces
 * replots and draws only while visible. A test can also drive it through the signals of
 * TabSettings. Each test first injects a clock that returns m_nowMs, then advances that value by
 * hand, so time stamps and window trimming are fully deterministic.
 */
#include "link/target_set.h"
#include "live/group_live_run.h"
#include "live/group_live_trend.h"
#include "settings/tab_settings.h"

#include <QtTest>

#include <cmath>
#include <qcustomplot.h>

namespace {

// Zero-initialises the whole struct, so every field the trend does not read stays defined.
qv__pc_link__live_data_t liveData(float volumeFlow, float temperature, float frequency)
{
    qv__pc_link__live_data_t data{};
    data.volumeFlow = volumeFlow;
    data.temperatureIn = temperature;
    data.frequencyIn = frequency;
    return data;
}

// Collects the y values in the container's key order, which here is the order the samples were
// added, because their time stamps only grow.
QVector<double> values(QCPGraph *graph)
{
    QVector<double> out;
    for (auto it = graph->data()->constBegin(); it != graph->data()->constEnd(); ++it)
        out << it->value;
    return out;
}

} // namespace

class TestLiveTrend : public QObject
{
    Q_OBJECT
private slots:
    // Sends QStandardPaths to test locations, so anything written there stays out of the user's
    // own data.
    void initTestCase() { QStandardPaths::setTestModeEnabled(true); }

    void recordsOnlyWhileRunning();
    void flowFollowsTheDisplayUnit_data();
    void flowFollowsTheDisplayUnit();
    void keepsTheLastFiveMinutes();
    void unmeasuredValueLeavesAGap();
    void oneReplotPerEventLoopPass();
    void drawsOnlyWhileVisible();
    void settingsPageFeedsTheTrend();

private:
    // QtTest reuses one object for all slots, so this value carries over between tests; each test
    // relies only on offsets from it.
    qint64 m_nowMs = 1'700'000'000'000;
};

void TestLiveTrend::recordsOnlyWhileRunning()
{
    GroupLiveTrend trend(QStringLiteral("Live trend"));
    trend.setClock([this] { return m_nowMs; });
    trend.addLiveData(liveData(10, 20, 30));
    QCOMPARE(trend.graph(GroupLiveTrend::TraceFrequency)->dataCount(), 0);

    trend.liveRunStarted();
    trend.addLiveData(liveData(10, 20, 30));
    m_nowMs += 200;
    trend.addLiveData(liveData(11, 21, 31));
    QCOMPARE(values(trend.graph(GroupLiveTrend::TraceVolumeFlow)), (QVector<double>{10, 11}));
    QCOMPARE(values(trend.graph(GroupLiveTrend::TraceTemperature)), (QVector<double>{20, 21}));
    QCOMPARE(values(trend.graph(GroupLiveTrend::TraceFrequency)), (QVector<double>{30, 31}));

    // Samples after a stop are dropped, but the recorded ones stay until the next start clears
    // them.
    trend.liveRunStopped();
    trend.addLiveData(liveData(12, 22, 32));
    QCOMPARE(trend.graph(GroupLiveTrend::TraceFrequency)->dataCount(), 2);

    trend.liveRunStarted();
    QCOMPARE(trend.graph(GroupLiveTrend::TraceFrequency)->dataCount(), 0);
}

void TestLiveTrend::flowFollowsTheDisplayUnit_data()
{
    QTest::addColumn<quint32>("displaySettings");
    QTest::addColumn<float>("litresPerMinute");
    QTest::addColumn<double>("shown");
    QTest::addColumn<QString>("label");
    // Each expected value is worked out by hand: 3.78541 l/min is 1 gal/min, and 60 l/min is 1
    // l/s, which is 0.001 m^3/s.
    QTest::newRow("l/min") << 1u << 12.5f << 12.5 << "Volflow [l/min]";
    QTest::newRow("gal/min") << 0x31u << 3.78541f << 1.0 << "Volflow [gal/min]";
    QTest::newRow("m^3/s") << 0x20u << 60.0f << 0.001 << "Volflow [m^3/s]";
    QTest::newRow("lb/h") << 0x52u << 1.0f << 132.3 << "Volflow [lb/h]";
}

void TestLiveTrend::flowFollowsTheDisplayUnit()
{
    QFETCH(quint32, displaySettings);
    QFETCH(float, litresPerMinute);
    QFETCH(double, shown);
    QFETCH(QString, label);
    GroupLiveTrend trend(QStringLiteral("Live trend"));
    trend.setClock([this] { return m_nowMs; });
    qv__pc_link__calib_config_t config{};
    config.displaySettings = displaySettings;
    trend.setCalibConfig(config);
    trend.liveRunStarted();
    trend.addLiveData(liveData(litresPerMinute, 0, 0));
    QCPGraph *flow = trend.graph(GroupLiveTrend::TraceVolumeFlow);
    QCOMPARE(flow->valueAxis()->label(), label);
    QCOMPARE(flow->dataCount(), 1);
    // The tolerance is relative above 1: for 132.3 it allows 0.01323, while 0.001 gets the
    // absolute bound 1e-4.
    QVERIFY2(std::abs(flow->data()->constBegin()->value - shown) < 1e-4 * std::max(1.0, shown),
             qPrintable(QString::number(flow->data()->constBegin()->value)));
}

void TestLiveTrend::keepsTheLastFiveMinutes()
{
    GroupLiveTrend trend(QStringLiteral("Live trend"));
    trend.setClock([this] { return m_nowMs; });
    trend.liveRunStarted();
    const qint64 start = m_nowMs;
    // 401 samples, one second apart, at t = 0..400 s.
    for (int second = 0; second <= 400; ++second) {
        m_nowMs = start + second * 1000;
        trend.addLiveData(liveData(second, 20, 500));
    }
    QCPGraph *flow = trend.graph(GroupLiveTrend::TraceVolumeFlow);
    // A 300 s window ending at t = 400 keeps t = 100..400 inclusive, which is 301 points, and the
    // oldest value is 100.
    QCOMPARE(flow->dataCount(), 301);
    QCOMPARE(flow->data()->constBegin()->value, 100.0);
    const QCPRange keys = flow->keyAxis()->range();
    // The key axis is in seconds and ends at the newest sample's time.
    QCOMPARE(keys.upper, double(m_nowMs) / 1000.0);
    QCOMPARE(keys.size(), GroupLiveTrend::kWindowSeconds);
    // The value axis shows every kept point.
    QVERIFY(flow->valueAxis()->range().lower < 100 && flow->valueAxis()->range().upper > 400);
}

void TestLiveTrend::unmeasuredValueLeavesAGap()
{
    GroupLiveTrend trend(QStringLiteral("Live trend"));
    trend.setClock([this] { return m_nowMs; });
    trend.liveRunStarted();
    trend.addLiveData(liveData(5, 20, 100));
    m_nowMs += 200;
    // NaN temperature and infinite frequency are skipped for that trace only, while the other
    // traces still take the sample.
    trend.addLiveData(liveData(6, std::nanf(""), 101));
    m_nowMs += 200;
    trend.addLiveData(liveData(7, 22, INFINITY));
    QCOMPARE(values(trend.graph(GroupLiveTrend::TraceTemperature)), (QVector<double>{20, 22}));
    QCOMPARE(values(trend.graph(GroupLiveTrend::TraceFrequency)), (QVector<double>{100, 101}));
    const QCPRange range = trend.graph(GroupLiveTrend::TraceTemperature)->valueAxis()->range();
    QVERIFY(std::isfinite(range.lower) && std::isfinite(range.upper));
}

void TestLiveTrend::oneReplotPerEventLoopPass()
{
    GroupLiveTrend trend(QStringLiteral("Live trend"));
    trend.resize(300, 400);
    trend.show();
    QVERIFY(QTest::qWaitForWindowExposed(&trend));
    trend.setClock([this] { return m_nowMs; });
    trend.liveRunStarted();
    // Flushes any replot queued by show() or the start of the run, so the spy counts only the
    // replots the samples cause.
    QCoreApplication::processEvents();
    QSignalSpy replots(trend.plot(), &QCustomPlot::afterReplot);
    for (int i = 0; i < 10; ++i) {
        m_nowMs += 200;
        trend.addLiveData(liveData(i, 20, 30));
    }
    // addLiveData never replots synchronously.
    QCOMPARE(replots.count(), 0);
    // The ten samples from one pass collapse into a single queued replot, and the wait below
    // checks that no second one follows.
    QTRY_COMPARE(replots.count(), 1);
    QTest::qWait(50);
    QCOMPARE(replots.count(), 1);
}

void TestLiveTrend::drawsOnlyWhileVisible()
{
    // The trend behind another page, as when the settings page is not in front.
    QTabWidget tabs;
    auto *trend = new GroupLiveTrend(QStringLiteral("Live trend"));
    tabs.addTab(new QWidget, QStringLiteral("front"));
    tabs.addTab(trend, QStringLiteral("trend"));
    tabs.resize(400, 500);
    tabs.show();
    QVERIFY(QTest::qWaitForWindowExposed(&tabs));
    QVERIFY(!trend->isVisible());
    trend->setClock([this] { return m_nowMs; });
    QSignalSpy replots(trend->plot(), &QCustomPlot::afterReplot);
    trend->liveRunStarted();
    for (int i = 0; i < 25; ++i) {
        m_nowMs += 200;
        trend->addLiveData(liveData(i, 20, 30));
        QCoreApplication::processEvents();
    }
    QTest::qWait(50);
    // While hidden, no replot happens even though events were processed after each sample.
    QCOMPARE(replots.count(), 0);
    // Recorded all the same, and drawn once as soon as it is shown.
    QCOMPARE(trend->graph(GroupLiveTrend::TraceVolumeFlow)->dataCount(), 25);
    tabs.setCurrentWidget(trend);
    QTRY_VERIFY(replots.count() >= 1);
    // The replot on becoming visible also brings the key axis up to the latest sample.
    QCOMPARE(trend->graph(GroupLiveTrend::TraceVolumeFlow)->keyAxis()->range().upper, double(m_nowMs) / 1000.0);
    QTest::qWait(50);
    const int shown = replots.count();
    QTest::qWait(100);
    // With no new data, an idle visible trend does not keep replotting.
    QCOMPARE(replots.count(), shown);
    // Visible, each poll is drawn.
    m_nowMs += 200;
    trend->addLiveData(liveData(25, 20, 30));
    QTRY_COMPARE(replots.count(), shown + 1);
}

void TestLiveTrend::settingsPageFeedsTheTrend()
{
    TargetSet targetSet;
    TabSettings page(&targetSet, nullptr);
    GroupLiveTrend *trend = page.liveTrendGroup();
    QVERIFY(trend);
    trend->setClock([this] { return m_nowMs; });
    // The page must route the run-group start and stop signals to the trend, and its own
    // sig_LiveData to addLiveData.
    emit page.liveRunGroup()->sig_LiveRunStart();
    emit page.sig_LiveData(liveData(40.5, 25, 597));
    QCOMPARE(values(trend->graph(GroupLiveTrend::TraceFrequency)), (QVector<double>{597}));
    emit page.liveRunGroup()->sig_LiveRunStop();
    emit page.sig_LiveData(liveData(41, 25, 600));
    QCOMPARE(trend->graph(GroupLiveTrend::TraceFrequency)->dataCount(), 1);
}

QTEST_MAIN(TestLiveTrend)
#include "tst_live_trend.moc"
