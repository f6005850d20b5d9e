/*
 * Tests the linearisation engine that turns calibration tables into K-factors and fluid tables
 * into viscosity and density. K-factors use spline or linear interpolation over F/V or frequency
 * in five slots (0 to 4). Viscosity follows ln ν linear in 1/T, and density is linear in
 * temperature. Helpers build point arrays from plain vectors and compute reference values
 * independently in double precision. Rejection tests first load a good table, then check that a
 * bad one returns kLinFailed and leaves the good one answering as before. The two global tests
 * drive the process-wide lin* functions around linInit.
 */
#include "curves/linearisation.h"

#include <QtTest>

#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

namespace {

using Points = std::vector<qv__pc_link__calib_point_t>;
using Pairs = std::vector<qv__pc_link__fluid_point_t>;

// Written into outputs before a query, so a test can see that a failing call left the output
// alone.
constexpr float kUntouched = 12345.0f;
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();

// The abscissae go into the F/V field (or the frequency field), the other field gets a descending ramp, so
// a curve built over the wrong field is rejected.
Points calibPoints(const QVector<float> &x, const QVector<float> &k, bool overFrequency = false)
{
    Points points(size_t(x.size()));
    for (int i = 0; i < x.size(); ++i) {
        const float decoy = 1000.0f - float(i);
        points[size_t(i)].frequency = overFrequency ? x[i] : decoy;
        points[size_t(i)].fv = overFrequency ? decoy : x[i];
        // Missing K-factors default to 0.
        points[size_t(i)].kFactor = i < k.size() ? k[i] : 0.0f;
    }
    return points;
}

Pairs fluidPairs(const QVector<float> &t, const QVector<float> &v)
{
    Pairs pairs(size_t(t.size()));
    for (int i = 0; i < t.size(); ++i)
        pairs[size_t(i)] = {t[i], i < v.size() ? v[i] : 1.0f};
    return pairs;
}

// Evenly spaced values: ramp(4, 1, 0.5) gives 1, 1.5, 2, 2.5. Used to build tables longer than the
// engine accepts.
QVector<float> ramp(int count, float first, float step)
{
    QVector<float> values;
    for (int i = 0; i < count; ++i)
        values << first + step * float(i);
    return values;
}

// Andrade law written as ln(nu) linear in 1/T, in double precision, independent of the engine's A and B.
double andrade(double t1, double nu1, double t2, double nu2, double t)
{
    const double inv = 1.0 / (t + 273.15);
    const double inv1 = 1.0 / (t1 + 273.15);
    const double inv2 = 1.0 / (t2 + 273.15);
    // share is 0 at t1 and 1 at t2 on the 1/T scale. For (20, 10) and (40, 5) at 30 °C it is about
    // 0.517, so ν ≈ 10·0.5^0.517 ≈ 6.99, slightly under the geometric mean 7.07.
    const double share = (inv - inv1) / (inv2 - inv1);
    return std::exp(std::log(nu1) + share * (std::log(nu2) - std::log(nu1)));
}

void compareFuzzy(float actual, double expected, double tolerance)
{
    // A tolerance of 0 demands exact agreement once the float is widened. Nine significant digits
    // in the message are enough to tell any two floats apart.
    QVERIFY2(std::abs(double(actual) - expected) <= tolerance,
             qPrintable(QStringLiteral("actual %1, expected %2").arg(double(actual), 0, 'g', 9).arg(expected, 0, 'g', 9)));
}

quint32 bitsOf(float value)
{
    quint32 bits = 0;
    // memcpy copies the representation without the aliasing problems of a pointer cast. Comparing
    // bits lets a test check a NaN, which never equals itself.
    std::memcpy(&bits, &value, sizeof bits);
    return bits;
}

} // namespace

class TestLinearisation : public QObject
{
    Q_OBJECT

private slots:
    // The process-wide functions; these two must run first and in this order.
    void globalRejectsSetsBeforeInit();
    void globalInitOnceKeepsTables();

    // Every test from here on builds its own LinearisationEngine, so the process-wide state set
    // above does not reach them.
    void kFactor_data();
    void kFactor();
    void calibSetRejected_data();
    void calibSetRejected();
    void kFactorFails_data();
    void kFactorFails();

    void viscosity_data();
    void viscosity();
    void viscositySetRejected_data();
    void viscositySetRejected();
    void viscosityFails_data();
    void viscosityFails();

    void density_data();
    void density();
    void densityEmptyIsNaN_data();
    void densityEmptyIsNaN();
    void densitySetRejected_data();
    void densitySetRejected();

    void recordLoaders();
};

void TestLinearisation::globalRejectsSetsBeforeInit()
{
    const Points points = calibPoints({1, 2}, {100, 110});
    const Pairs pairs = fluidPairs({20, 40}, {10, 5});
    // Before linInit every setter reports -1, even for valid tables.
    QCOMPARE(linSetCalibTable(points.data(), 2, 0), -1);
    QCOMPARE(linSetViscosityTable(pairs.data(), 2), -1);
    QCOMPARE(linSetDensityTable(pairs.data(), 2), -1);

    float out = kUntouched;
    QCOMPARE(linKFactorAtFv(1.5f, out, 0), -1);
    QCOMPARE(linViscosityAt(30.0f, out), -1);
    // The failed queries must not write their output.
    QCOMPARE(out, kUntouched);
}

void TestLinearisation::globalInitOnceKeepsTables()
{
    // The first call succeeds. A second one returns -1 without clearing the tables loaded in
    // between, as the queries after it show.
    QCOMPARE(linInit(), 0);
    const Points points = calibPoints({1, 3}, {100, 120});
    const Pairs viscosity = fluidPairs({20, 40}, {10, 5});
    const Pairs density = fluidPairs({0, 20}, {0.90f, 0.88f});
    QCOMPARE(linSetCalibTable(points.data(), 2, 0), 0);
    QCOMPARE(linSetViscosityTable(viscosity.data(), 2), 0);
    QCOMPARE(linSetDensityTable(density.data(), 2), 0);

    QCOMPARE(linInit(), -1);

    float k = 0, nu = 0, rho = 0;
    QCOMPARE(linKFactorAtFv(2.0f, k, 0), 0);
    // (1, 100) and (3, 120) give a two-point curve, so midway at 2 gives exactly 110.
    QCOMPARE(k, 110.0f);
    QCOMPARE(linViscosityAt(30.0f, nu), 0);
    compareFuzzy(nu, andrade(20, 10, 40, 5, 30), 1e-4);
    QCOMPARE(linDensityAt(10.0f, rho), 0);
    // Linear between (0, 0.90) and (20, 0.88), so 10 °C gives 0.89.
    compareFuzzy(rho, 0.89, 1e-6);

    // Capacity limits hold through the shared state too, and leave it as it was.
    const Points tooMany = calibPoints(ramp(65, 1, 1), ramp(65, 100, 1));
    // Sixty-five points and slot 5 are both refused, and the old two-point curve still answers 110
    // afterwards.
    QCOMPARE(linSetCalibTable(tooMany.data(), 65, 0), -1);
    QCOMPARE(linSetCalibTable(points.data(), 2, 5), -1);
    QCOMPARE(linKFactorAtFv(2.0f, k, 0), 0);
    QCOMPARE(k, 110.0f);
}

void TestLinearisation::kFactor_data()
{
    QTest::addColumn<QVector<float>>("x");
    QTest::addColumn<QVector<float>>("k");
    QTest::addColumn<bool>("overFrequency");
    QTest::addColumn<bool>("spline");
    QTest::addColumn<float>("query");
    QTest::addColumn<double>("expected");
    QTest::addColumn<double>("tolerance");

    // With two points the spline is the line k = 100 + 10(x − 1), so 0 gives 90 and 5 gives 140
    // outside the table.
    const QVector<float> twoX{1, 3}, twoK{100, 120};
    QTest::newRow("two points: spline is the line inside") << twoX << twoK << false << true << 2.0f << 110.0 << 1e-5;
    QTest::newRow("two points: line continues below") << twoX << twoK << false << true << 0.0f << 90.0 << 1e-5;
    QTest::newRow("two points: line continues above") << twoX << twoK << false << true << 5.0f << 140.0 << 1e-5;

    // Natural spline through (0,0), (1,1), (2,0): second derivative -3 in the middle, 0.6875 at 0.5.
    const QVector<float> humpX{0, 1, 2}, humpK{0, 1, 0};
    // At x = 0.5 the linear part 0.5 plus the curvature term (0.5³ − 0.5)·(−3)/6 = 0.1875 gives
    // 0.6875.
    QTest::newRow("spline between knots") << humpX << humpK << false << true << 0.5f << 0.6875 << 1e-6;
    QTest::newRow("spline symmetric") << humpX << humpK << false << true << 1.5f << 0.6875 << 1e-6;
    QTest::newRow("spline at inner knot") << humpX << humpK << false << true << 1.0f << 1.0 << 0.0;
    QTest::newRow("spline at last abscissa") << humpX << humpK << false << true << 2.0f << 0.0 << 0.0;
    QTest::newRow("spline at first abscissa") << humpX << humpK << false << true << 0.0f << 0.0 << 0.0;
    // Outside the table the chord of the end interval is continued: slope −1 from (2, 0) gives −1
    // at 3. The spline's own slope at 0 is 1.5, which would give −1.5 at −1, so the expected −1
    // shows the chord is used.
    QTest::newRow("spline beyond the end is the end line") << humpX << humpK << false << true << 3.0f << -1.0 << 1e-6;
    QTest::newRow("spline before the start is the start line") << humpX << humpK << false << true << -1.0f << -1.0 << 1e-6;
    // Linear interpolation ignores curvature. It gives 0.5 halfway up the first chord and −0.5
    // half a unit past the last point.
    QTest::newRow("linear between knots") << humpX << humpK << false << false << 0.5f << 0.5 << 1e-6;
    QTest::newRow("linear beyond the end") << humpX << humpK << false << false << 2.5f << -0.5 << 1e-6;

    // A natural spline reproduces a straight line whatever the spacing.
    const QVector<float> lineX{0.5f, 1, 2.5f, 3, 7}, lineK{101, 102, 105, 106, 114};
    // The points lie on k = 100 + 2x, so 2.75 gives 105.5.
    QTest::newRow("spline through collinear points") << lineX << lineK << false << true << 2.75f << 105.5 << 1e-4;
    QTest::newRow("spline through collinear points, last") << lineX << lineK << false << true << 7.0f << 114.0 << 0.0;

    // Realistic curve with an odd spacing: knots are hit exactly, whatever the interval search picks.
    const QVector<float> meterX{2, 5, 11, 23, 47, 95, 191}, meterK{182, 171, 160, 154, 151.5f, 150.2f, 150};
    // One row per knot, each expecting that knot's stored K-factor to within 1e-4.
    for (int i = 0; i < meterX.size(); ++i) {
        QTest::addRow("realistic curve at knot %d", i)
            << meterX << meterK << false << true << meterX[i] << double(meterK[i]) << 1e-4;
    }

    // The same tables with the abscissae in the frequency field: 2.5 on the two-point line gives
    // 115.
    QTest::newRow("curve over frequency") << twoX << twoK << true << true << 2.5f << 115.0 << 1e-5;
    QTest::newRow("curve over frequency, linear") << humpX << humpK << true << false << 1.5f << 0.5 << 1e-6;
}

void TestLinearisation::kFactor()
{
    QFETCH(QVector<float>, x);
    QFETCH(QVector<float>, k);
    QFETCH(bool, overFrequency);
    QFETCH(bool, spline);
    QFETCH(float, query);
    QFETCH(double, expected);
    QFETCH(double, tolerance);

    LinearisationEngine engine;
    const Points points = calibPoints(x, k, overFrequency);
    const auto abscissa = overFrequency ? LinearisationEngine::Abscissa::Frequency
                                        : LinearisationEngine::Abscissa::FlowOverViscosity;
    // A non-zero slot, so both the count and the query must go through the slot argument.
    const int slot = 3;
    QCOMPARE(engine.setCalibTable(points.data(), x.size(), slot, abscissa), kLinOk);
    QCOMPARE(engine.curvePointCount(slot), x.size());

    float out = kUntouched;
    const int rc = spline ? engine.kFactorSplineAt(query, out, slot) : engine.kFactorLinearAt(query, out, slot);
    QCOMPARE(rc, kLinOk);
    compareFuzzy(out, expected, tolerance);
}

void TestLinearisation::calibSetRejected_data()
{
    QTest::addColumn<QVector<float>>("x");
    QTest::addColumn<QVector<float>>("k");
    QTest::addColumn<int>("count");
    QTest::addColumn<int>("slot");
    QTest::addColumn<bool>("nullPoints");

    const QVector<float> k3{500, 499, 498};
    const float inf = std::numeric_limits<float>::infinity();
    // Slot 4 is accepted in recordLoaders, so 5 and −1 are the nearest slots on either side of the
    // valid range.
    QTest::newRow("slot 5") << QVector<float>{1, 2} << k3 << 2 << 5 << false;
    QTest::newRow("negative slot") << QVector<float>{1, 2} << k3 << 2 << -1 << false;
    // The F/V values ascend and the K-factors are finite, so only the count of 65 is at fault.
    QTest::newRow("65 points") << ramp(65, 1, 1) << ramp(65, 500, -1) << 65 << 0 << false;
    QTest::newRow("negative count") << QVector<float>{1, 2} << k3 << -1 << 0 << false;
    // The rows from here on hold a repeated, falling, NaN or infinite F/V, or a NaN or infinite
    // K-factor, and each is refused.
    QTest::newRow("equal F/V (zero-width interval)") << QVector<float>{1, 2, 2} << k3 << 3 << 0 << false;
    QTest::newRow("descending F/V") << QVector<float>{1, 3, 2} << k3 << 3 << 0 << false;
    QTest::newRow("NaN F/V") << QVector<float>{1, kNaN, 3} << k3 << 3 << 0 << false;
    QTest::newRow("infinite last F/V") << QVector<float>{1, 2, inf} << k3 << 3 << 0 << false;
    QTest::newRow("infinite K-factor") << QVector<float>{1, 2, 3} << QVector<float>{500, inf, 498} << 3 << 0 << false;
    QTest::newRow("NaN K-factor") << QVector<float>{1, 2, 3} << QVector<float>{500, 499, kNaN} << 3 << 0 << false;
    // A null pointer with a positive count is refused.
    QTest::newRow("null points") << QVector<float>{} << QVector<float>{} << 2 << 0 << true;
}

// A rejected table leaves the slot's previous curve whole: count, points and second derivatives.
void TestLinearisation::calibSetRejected()
{
    QFETCH(QVector<float>, x);
    QFETCH(QVector<float>, k);
    QFETCH(int, count);
    QFETCH(int, slot);
    QFETCH(bool, nullPoints);

    LinearisationEngine engine;
    // The hump curve is used because its value at 0.5, 0.6875, depends on the stored second
    // derivatives as well as on the points.
    const Points before = calibPoints({0, 1, 2}, {0, 1, 0});
    QCOMPARE(engine.setCalibTable(before.data(), 3, 0), kLinOk);

    const Points points = calibPoints(x, k);
    QCOMPARE(engine.setCalibTable(nullPoints ? nullptr : points.data(), count, slot), kLinFailed);

    QCOMPARE(engine.curvePointCount(0), 3);
    float out = kUntouched;
    QCOMPARE(engine.kFactorSplineAt(0.5f, out, 0), kLinOk);
    compareFuzzy(out, 0.6875, 1e-6);
    QCOMPARE(engine.kFactorSplineAt(2.0f, out, 0), kLinOk);
    QCOMPARE(out, 0.0f);
}

void TestLinearisation::kFactorFails_data()
{
    QTest::addColumn<int>("count");
    QTest::addColumn<int>("slot");
    QTest::addColumn<float>("query");

    QTest::newRow("empty slot") << 0 << 0 << 1.0f;
    QTest::newRow("one point") << 1 << 0 << 1.0f;
    QTest::newRow("slot 5") << 3 << 5 << 1.0f;
    QTest::newRow("negative slot") << 3 << -1 << 1.0f;
    QTest::newRow("NaN query") << 3 << 0 << kNaN;
    QTest::newRow("overflowing extrapolation") << 3 << 0 << std::numeric_limits<float>::max();
}

void TestLinearisation::kFactorFails()
{
    QFETCH(int, count);
    QFETCH(int, slot);
    QFETCH(float, query);

    LinearisationEngine engine;
    // K-factors of ±1e30 give the last interval a slope of −2e30. Extrapolating to the largest
    // float therefore overflows, and the query fails instead of returning infinity.
    const Points points = calibPoints({1, 2, 3}, {100, 1e30f, -1e30f});
    // Counts 0 and 1 are accepted when set. Those rows check that the query then fails.
    QCOMPARE(engine.setCalibTable(points.data(), count, 0), kLinOk);
    const Points others = calibPoints({1, 2, 3}, {5, 6, 7});
    QCOMPARE(engine.setCalibTable(others.data(), 3, 1), kLinOk);

    float out = kUntouched;
    QCOMPARE(engine.kFactorSplineAt(query, out, slot), kLinFailed);
    // Both interpolation modes must fail alike, and neither may write out.
    QCOMPARE(engine.kFactorLinearAt(query, out, slot), kLinFailed);
    QCOMPARE(out, kUntouched);
}

void TestLinearisation::viscosity_data()
{
    QTest::addColumn<QVector<float>>("t");
    QTest::addColumn<QVector<float>>("nu");
    QTest::addColumn<float>("query");
    QTest::addColumn<double>("expected");

    // With only two pairs, the law through them also serves outside the table at 0 °C and 80 °C.
    const QVector<float> t{20, 40}, nu{10, 5};
    QTest::newRow("at the first point") << t << nu << 20.0f << 10.0;
    QTest::newRow("at the last point") << t << nu << 40.0f << 5.0;
    QTest::newRow("30 C on the exponential law") << t << nu << 30.0f << andrade(20, 10, 40, 5, 30);
    QTest::newRow("below the table the law extends upwards") << t << nu << 0.0f << andrade(20, 10, 40, 5, 0);
    QTest::newRow("above the table") << t << nu << 80.0f << andrade(20, 10, 40, 5, 80);

    // With three pairs each query uses the law of its own interval, and beyond the ends the
    // nearest interval's law is continued.
    const QVector<float> t3{-10, 20, 60}, nu3{80, 30, 9};
    QTest::newRow("first interval") << t3 << nu3 << 0.0f << andrade(-10, 80, 20, 30, 0);
    QTest::newRow("second interval") << t3 << nu3 << 45.0f << andrade(20, 30, 60, 9, 45);
    QTest::newRow("inner point") << t3 << nu3 << 20.0f << 30.0;
    QTest::newRow("beyond uses the last two points") << t3 << nu3 << 90.0f << andrade(20, 30, 60, 9, 90);
    QTest::newRow("before uses the first two points") << t3 << nu3 << -30.0f << andrade(-10, 80, 20, 30, -30);
}

void TestLinearisation::viscosity()
{
    QFETCH(QVector<float>, t);
    QFETCH(QVector<float>, nu);
    QFETCH(float, query);
    QFETCH(double, expected);

    LinearisationEngine engine;
    const Pairs pairs = fluidPairs(t, nu);
    QCOMPARE(engine.setViscosityTable(pairs.data(), t.size()), kLinOk);
    float out = kUntouched;
    QCOMPARE(engine.viscosityAt(query, out), kLinOk);
    // Single-precision roundings of A and B keep the result within a few parts in a million.
    compareFuzzy(out, expected, expected * 1e-5);
}

void TestLinearisation::viscositySetRejected_data()
{
    QTest::addColumn<QVector<float>>("t");
    QTest::addColumn<int>("count");
    QTest::addColumn<bool>("nullPairs");

    // Unlike density, a viscosity table with fewer than two pairs is refused. Forty-nine pairs are
    // refused for both.
    QTest::newRow("no pair") << QVector<float>{} << 0 << false;
    QTest::newRow("one pair") << QVector<float>{20} << 1 << false;
    QTest::newRow("49 pairs") << ramp(49, 0, 1) << 49 << false;
    QTest::newRow("equal temperatures") << QVector<float>{20, 30, 30} << 3 << false;
    QTest::newRow("descending temperatures") << QVector<float>{20, 30, 25} << 3 << false;
    QTest::newRow("null pairs") << QVector<float>{} << 2 << true;
}

void TestLinearisation::viscositySetRejected()
{
    QFETCH(QVector<float>, t);
    QFETCH(int, count);
    QFETCH(bool, nullPairs);

    LinearisationEngine engine;
    const Pairs before = fluidPairs({20, 40}, {10, 5});
    QCOMPARE(engine.setViscosityTable(before.data(), 2), kLinOk);
    const Pairs pairs = fluidPairs(t, ramp(t.size(), 1, 1));
    QCOMPARE(engine.setViscosityTable(nullPairs ? nullptr : pairs.data(), count), kLinFailed);

    QCOMPARE(engine.viscosityCount(), 2);
    float out = kUntouched;
    QCOMPARE(engine.viscosityAt(30.0f, out), kLinOk);
    compareFuzzy(out, andrade(20, 10, 40, 5, 30), 1e-4);
}

void TestLinearisation::viscosityFails_data()
{
    QTest::addColumn<QVector<float>>("t");
    QTest::addColumn<QVector<float>>("nu");
    QTest::addColumn<float>("query");

    QTest::newRow("empty table") << QVector<float>{} << QVector<float>{} << 20.0f;
    // Zero and negative viscosities are accepted when set, but they have no logarithm, so the
    // query fails.
    QTest::newRow("zero viscosity") << QVector<float>{20, 40} << QVector<float>{10, 0} << 30.0f;
    QTest::newRow("negative viscosity") << QVector<float>{20, 40} << QVector<float>{-10, 5} << 30.0f;
    // At −273.15 °C the kelvin temperature is zero, and below it T is negative. For the zero-width
    // row, the float spacing near 273 is 2⁻¹⁵ ≈ 3.05e-5, far larger than the 1e-6.
    QTest::newRow("at absolute zero") << QVector<float>{20, 40} << QVector<float>{10, 5} << -273.15f;
    QTest::newRow("below absolute zero") << QVector<float>{20, 40} << QVector<float>{10, 5} << -300.0f;
    QTest::newRow("NaN query") << QVector<float>{20, 40} << QVector<float>{10, 5} << kNaN;
    // Distinct in Celsius, one float apart in kelvin: an interval of zero width.
    QTest::newRow("zero width in kelvin") << QVector<float>{0, 1e-6f} << QVector<float>{10, 5} << 0.0f;
}

void TestLinearisation::viscosityFails()
{
    QFETCH(QVector<float>, t);
    QFETCH(QVector<float>, nu);
    QFETCH(float, query);

    LinearisationEngine engine;
    // The empty row loads nothing. Every other row's table must be accepted, so the failure comes
    // from the query itself.
    if (!t.isEmpty()) {
        const Pairs pairs = fluidPairs(t, nu);
        QCOMPARE(engine.setViscosityTable(pairs.data(), t.size()), kLinOk);
    }
    float out = kUntouched;
    QCOMPARE(engine.viscosityAt(query, out), kLinFailed);
    QCOMPARE(out, kUntouched);
}

void TestLinearisation::density_data()
{
    QTest::addColumn<QVector<float>>("t");
    QTest::addColumn<QVector<float>>("rho");
    QTest::addColumn<float>("query");
    QTest::addColumn<double>("expected");

    const QVector<float> t{0, 20, 50}, rho{0.90f, 0.88f, 0.85f};
    // (0, 0.90) to (20, 0.88) gives 0.89 at 10. (20, 0.88) to (50, 0.85) falls 0.001 per degree,
    // giving 0.87 at 30.
    QTest::newRow("first interval") << t << rho << 10.0f << 0.89;
    QTest::newRow("second interval") << t << rho << 30.0f << 0.87;
    QTest::newRow("inner point") << t << rho << 20.0f << double(0.88f);
    QTest::newRow("last point") << t << rho << 50.0f << double(0.85f);
    // Outside the table the end chords continue: 0.90 + 0.01 = 0.91 at −10, and 0.85 − 0.02 = 0.83
    // at 70.
    QTest::newRow("below: line through the first two") << t << rho << -10.0f << 0.91;
    QTest::newRow("above: line through the last two") << t << rho << 70.0f << 0.83;

    const QVector<float> single{15}, singleRho{0.845f};
    // A single pair is accepted and gives the same density at any temperature.
    QTest::newRow("one point, far below") << single << singleRho << -40.0f << double(0.845f);
    QTest::newRow("one point, on it") << single << singleRho << 15.0f << double(0.845f);
    QTest::newRow("one point, far above") << single << singleRho << 150.0f << double(0.845f);
}

void TestLinearisation::density()
{
    QFETCH(QVector<float>, t);
    QFETCH(QVector<float>, rho);
    QFETCH(float, query);
    QFETCH(double, expected);

    LinearisationEngine engine;
    const Pairs pairs = fluidPairs(t, rho);
    QCOMPARE(engine.setDensityTable(pairs.data(), t.size()), kLinOk);
    float out = kUntouched;
    QCOMPARE(engine.densityAt(query, out), kLinOk);
    compareFuzzy(out, expected, 1e-6);
}

void TestLinearisation::densityEmptyIsNaN_data()
{
    QTest::addColumn<int>("count");
    // 1000 is never passed to the engine. It marks the row where no table is ever set.
    QTest::newRow("never set") << 1000;
    QTest::newRow("set empty") << 0;
    QTest::newRow("negative count") << -3;
}

void TestLinearisation::densityEmptyIsNaN()
{
    QFETCH(int, count);

    LinearisationEngine engine;
    if (count != 1000) {
        const Pairs before = fluidPairs({0, 20}, {0.9f, 0.88f});
        QCOMPARE(engine.setDensityTable(before.data(), 2), kLinOk);
        // A null pointer with a count of 0 or less is accepted and empties the table.
        QCOMPARE(engine.setDensityTable(nullptr, count), kLinOk);
        QCOMPARE(engine.densityCount(), 0);
    }
    float out = kUntouched;
    QCOMPARE(engine.densityAt(20.0f, out), kLinFailed);
    // Unlike the other failing queries, this one overwrites out, and the exact bit pattern is
    // checked.
    QCOMPARE(bitsOf(out), quint32(0x7FC00000));
}

void TestLinearisation::densitySetRejected_data()
{
    QTest::addColumn<QVector<float>>("t");
    QTest::addColumn<bool>("nullPairs");

    QTest::newRow("49 pairs") << ramp(49, 0, 1) << false;
    QTest::newRow("equal temperatures (zero-width interval)") << QVector<float>{0, 10, 10} << false;
    QTest::newRow("descending temperatures") << QVector<float>{10, 0} << false;
    QTest::newRow("null pairs") << QVector<float>{0, 10} << true;
}

void TestLinearisation::densitySetRejected()
{
    QFETCH(QVector<float>, t);
    QFETCH(bool, nullPairs);

    LinearisationEngine engine;
    const Pairs before = fluidPairs({0, 20}, {0.90f, 0.88f});
    QCOMPARE(engine.setDensityTable(before.data(), 2), kLinOk);
    // Densities 1, 1.01 and so on. The count is t.size(), so the null row passes 2 with no
    // pointer.
    const Pairs pairs = fluidPairs(t, ramp(t.size(), 1, 0.01f));
    QCOMPARE(engine.setDensityTable(nullPairs ? nullptr : pairs.data(), t.size()), kLinFailed);

    QCOMPARE(engine.densityCount(), 2);
    float out = kUntouched;
    // The earlier table still answers 0.89 at 10 °C.
    QCOMPARE(engine.densityAt(10.0f, out), kLinOk);
    compareFuzzy(out, 0.89, 1e-6);
}

// The way the simulated target uses an engine: whole records in, reloaded when the active table changes.
void TestLinearisation::recordLoaders()
{
    LinearisationEngine engine;

    qv__pc_link__calib_table_t curve;
    // The queries below show the field order of each point: frequency 10 and 30, F/V 1 and 3, K
    // 100 and 120. F/V 2 and frequency 20 both fall midway and give 110.
    curve.pointCount = 2;
    curve.points[0] = {10, 1, 100};
    curve.points[1] = {30, 3, 120};
    QCOMPARE(engine.loadCalibRecord(curve, 2), kLinOk);
    float out = 0;
    QCOMPARE(engine.kFactorSplineAt(2.0f, out, 2), kLinOk);
    QCOMPARE(out, 110.0f);
    // The same record goes into slot 4 over frequency, while slot 2 keeps its F/V curve.
    QCOMPARE(engine.loadCalibRecord(curve, 4, LinearisationEngine::Abscissa::Frequency), kLinOk);
    QCOMPARE(engine.kFactorLinearAt(20.0f, out, 4), kLinOk);
    QCOMPARE(out, 110.0f);

    // Reloading slot 2 after changing a K-factor replaces the curve, so midway is now 120.
    curve.points[1].kFactor = 140;
    QCOMPARE(engine.loadCalibRecord(curve, 2), kLinOk);
    QCOMPARE(engine.kFactorSplineAt(2.0f, out, 2), kLinOk);
    QCOMPARE(out, 120.0f);

    // A record claiming 65 points is refused, and slot 2 keeps its two points.
    curve.pointCount = 65;
    QCOMPARE(engine.loadCalibRecord(curve, 2), kLinFailed);
    QCOMPARE(engine.curvePointCount(2), 2);

    qv__pc_link__fluid_table_t fluid;
    fluid.viscosityCount = 2;
    fluid.viscosityPoints[0] = {20, 10};
    fluid.viscosityPoints[1] = {40, 5};
    fluid.densityCount = 1;
    fluid.densityPoints[0] = {15, 0.85f};
    QCOMPARE(engine.loadFluidRecord(fluid), kLinOk);
    QCOMPARE(engine.viscosityAt(40.0f, out), kLinOk);
    compareFuzzy(out, 5.0, 1e-5);
    // A one-pair density is constant, so 90 °C still gives 0.85.
    QCOMPARE(engine.densityAt(90.0f, out), kLinOk);
    QCOMPARE(out, 0.85f);

    // A bad half rejects the whole record: the previous fluid stays complete.
    const qv__pc_link__fluid_table_t good = fluid;
    // The viscosity half stays ordered (20 then 30), but the density half repeats 15 °C, so the
    // record fails as a whole.
    fluid.viscosityPoints[1] = {30, 6};
    fluid.densityCount = 2;
    fluid.densityPoints[1] = {15, 0.80f};
    QCOMPARE(engine.loadFluidRecord(fluid), kLinFailed);
    fluid = good;
    // Each following case has one bad half: 25 density pairs, then a single viscosity pair.
    fluid.densityCount = 25;
    QCOMPARE(engine.loadFluidRecord(fluid), kLinFailed);
    fluid = good;
    fluid.viscosityCount = 1;
    QCOMPARE(engine.loadFluidRecord(fluid), kLinFailed);

    // Counts and the 30 °C value are those of the good record. Had the first refused record's (30,
    // 6) viscosity half been applied, 30 °C would give 6.
    QCOMPARE(engine.viscosityCount(), 2);
    QCOMPARE(engine.densityCount(), 1);
    QCOMPARE(engine.viscosityAt(30.0f, out), kLinOk);
    compareFuzzy(out, andrade(20, 10, 40, 5, 30), 1e-4);
}

QTEST_GUILESS_MAIN(TestLinearisation)
#include "tst_linearisation.moc"
