/*
 * Builds the top-level window. It creates the reconnect dialog, the link, the central widget over
 * the window's target set and three status-bar lamps, then connects the central widget's and
 * link's signals to the window's slots and forwards the window's typed signals to the central
 * widget. Three sources share the status bar: timed failure messages, port reasons and search
 * progress. m_timedMessage and two strings shared by the lambdas decide which text shows and which
 * returns once the bar is empty. Connection changes reset the sequence state and set the
 * connection lamp. Closing while connected first queues an all-zero forcing record and puts off
 * the real close.
 */
#include "app/my_main_window.h"

#include "app/central_widget.h"
#include "app/dialog_reonnect.h"
#include "app/help_dialog.h"
#include "link/message_catalogue.h"
#include "services/app_log.h"
#include "widgets/lamp_style.h"
#include "widgets/morvik_comm.h"

#include <QApplication>

#include <utility>
#include <QCloseEvent>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QScrollArea>
#include <QStatusBar>
#include <QTimer>

#include <memory>

// Q_INIT_RESOURCE cannot be used inside a namespace, so it sits in a file-level function that the
// constructor calls.
static void initPelmarResources()
{
    Q_INIT_RESOURCE(pelmar);
}

namespace {

constexpr int kVersionMajor = PELMAR_VERSION_MAJOR;
constexpr int kVersionMinor = PELMAR_VERSION_MINOR;
constexpr int kVersionPatch = PELMAR_VERSION_PATCH;
constexpr int kStatusLampSizePx = 10;
// The longest the window waits in closeEvent for the forcing stop's echo before the deferred close
// runs anyway.
constexpr int kCloseFlushTimeoutMs = 1000;

} // namespace

myMainWindow::myMainWindow(QWidget *parent, const QStringList &extraPorts)
    : QMainWindow(parent)
{
    // Registered before the next line reads the icon from the resource path.
    initPelmarResources();
    setWindowIcon(QIcon(QStringLiteral(":/morvik.ico")));

    m_reconnectDialog = new DialogReonnect(this);
    m_link = new MorvikComm(this, extraPorts);
    m_statusBar = new QStatusBar;
    // The central widget gets the member target set by address, so both work on the same records.
    m_centralWidget = new CentralWidget(&m_targetSet, this, m_link);

    m_simulationLamp = new QLabel;
    m_connectionLamp = new QLabel;
    m_liveRunLamp = new QLabel;

    m_scrollArea = new QScrollArea(this);
    clearTargetSet();
    m_scrollArea->setWidget(m_centralWidget);
    m_scrollArea->setWidgetResizable(true);
    setCentralWidget(m_scrollArea);

    // Both steps use the lamps, link and central widget created above, so they run last.
    buildStatusBar();
    wire();
}

myMainWindow::~myMainWindow()
{
    // Help windows have no parent; they go with the window they were opened from.
    for (QWidget *widget : QApplication::topLevelWidgets()) {
        if (qobject_cast<HelpDialog *>(widget))
            delete widget;
    }
}

// Built from the compile-time version numbers; for example 1, 4 and 2 give "V1.4.2".
QString myMainWindow::versionText()
{
    return QStringLiteral("V") + QString::number(kVersionMajor) + QLatin1Char('.')
        + QString::number(kVersionMinor) + QLatin1Char('.') + QString::number(kVersionPatch);
}

void myMainWindow::buildStatusBar()
{
    auto *version = new QLabel(versionText());
    version->setContentsMargins(4, 0, 8, 0);
    // Each lamp starts Undefined at a fixed 10 by 10 pixels and sits in a group box after its
    // caption label.
    const auto lampGroup = [](const QString &caption, QLabel *lamp) {
        setLamp(lamp, LampState::Undefined);
        lamp->setFixedSize(kStatusLampSizePx, kStatusLampSizePx);
        auto *group = new QGroupBox;
        auto *row = new QHBoxLayout(group);
        row->setContentsMargins(4, 0, 4, 0);
        row->addWidget(new QLabel(caption, group));
        row->addWidget(lamp);
        return group;
    };
    m_statusBar->addPermanentWidget(lampGroup(tr("Simulation: "), m_simulationLamp));
    m_statusBar->addPermanentWidget(lampGroup(tr("Connection: "), m_connectionLamp));
    m_statusBar->addPermanentWidget(lampGroup(tr("RUN-Live: "), m_liveRunLamp));
    // Permanent widgets line up in the order they are added, so the version comes after the three
    // lamps.
    m_statusBar->addPermanentWidget(version);
    setStatusBar(m_statusBar);
}

void myMainWindow::wire()
{
    CentralWidget *central = m_centralWidget;
    connect(central, &CentralWidget::sig_LiveRunStart, this, &myMainWindow::startTimerLiveRunLED);
    connect(central, &CentralWidget::sig_LiveRunStop, this, &myMainWindow::stopTimerLiveRunLED);
    connect(central, &CentralWidget::sig_StartSimulation, this, &myMainWindow::startTimerSimulationLED);
    connect(central, &CentralWidget::sig_StopSimulation, this, &myMainWindow::stopTimerSimulationLED);
    connect(m_link, &MorvikComm::sig_ConnectionChanged, this, &myMainWindow::communicationChanged);
    connect(m_link, &MorvikComm::sig_DataReceived, this, &myMainWindow::DataReceived);
    // These connect a signal to a signal, so whatever listens to the central widget's signals gets
    // the window's decoded records.
    connect(this, &myMainWindow::sig_LiveData, central, &CentralWidget::sig_LiveData);
    connect(this, &myMainWindow::sig_HWConfig, central, &CentralWidget::sig_HWConfig);
    connect(this, &myMainWindow::sig_CalibData, central, &CentralWidget::sig_CalibData);
    connect(this, &myMainWindow::sig_FluidData, central, &CentralWidget::sig_FluidData);
    connect(this, &myMainWindow::sig_CalibConfig, central, &CentralWidget::sig_Calibconfig);
    connect(this, &myMainWindow::sig_simulationStoppedOnTarget, central, &CentralWidget::sig_simulationStoppedOnTarget);
    connect(central, &CentralWidget::sig_setState, this, &myMainWindow::setState);
    connect(central, &CentralWidget::sig_fillTargetSetWithFluidData, this, &myMainWindow::setTargetFluidTable);
    connect(central, &CentralWidget::sig_fillTargetSetWithCalibData, this, &myMainWindow::setTargetCalibTable);
    connect(central, &CentralWidget::sig_fillTargetSetWithCalibConfig, this, &myMainWindow::setTargetCalibConfig);
    connect(central, &CentralWidget::sig_fillTargetSetWithHwConfig, this, &myMainWindow::setTargetHwConfig);
    connect(this, &myMainWindow::sig_forceRead, central, &CentralWidget::readTarget);
    connect(m_reconnectDialog, &DialogReonnect::sig_forceRead, central, &CentralWidget::readTarget);
    connect(this, &myMainWindow::sig_FWUpdateResponse, central, &CentralWidget::sig_FWUpdateResponse);
    connect(central, &CentralWidget::sig_showStatus, this, &myMainWindow::showStatus);
    // Problems of the port search (for example a port without permission) are named here.
    // A port's reason waits while a failure's timed message (a write cut off) is showing, so the user
    // reads why the write failed first; it comes once that message is gone.
    auto pendingPortText = std::make_shared<QString>();
    connect(m_link, &MorvikComm::sig_PortMessage, this, [this, pendingPortText](const QString &text) {
        // A timed message is showing only while the bar's current text still equals it. The port's
        // text is held back, and a later port message replaces the held one.
        if (!m_timedMessage.isEmpty() && m_statusBar->currentMessage() == m_timedMessage) {
            *pendingPortText = text;
            return;
        }
        showStatus(text, 0);
    });
    // While searching, the status bar says where the search looks, so an empty bar never means "nothing
    // happens". It takes an empty bar or its own earlier words only: a failure's message (a write cut
    // off, a port's reason) stays, and the search's words come back once that message is gone.
    auto searchText = std::make_shared<QString>();
    connect(m_link, &MorvikComm::sig_SearchStatus, this, [this, searchText](const QString &text) {
        const QString shown = m_statusBar->currentMessage();
        // Example: the bar shows the earlier search text, so the new search text replaces it. If a
        // failure message shows instead, only searchText is updated, so the messageChanged handler
        // can bring back the latest words.
        const bool ours = shown.isEmpty() || shown == *searchText;
        *searchText = text;
        if (!m_link->isConnected() && ours)
            showStatus(text, 0);
    });
    connect(m_statusBar, &QStatusBar::messageChanged, this, [this, searchText, pendingPortText](const QString &text) {
        // An empty text comes when a timed message runs out or the bar is cleared; only then does
        // a held text come back.
        if (!text.isEmpty())
            return;
        m_timedMessage.clear();
        if (!pendingPortText->isEmpty()) {
            // std::exchange hands the held port text over and leaves it empty, so it is shown only
            // once. It takes priority over the search text.
            showStatus(std::exchange(*pendingPortText, QString()), 0);
            return;
        }
        if (!m_link->isConnected() && !searchText->isEmpty())
            showStatus(*searchText, 0);
    });
}

// ---- target set ----

void myMainWindow::clearTargetSet() { m_targetSet.clearTargetSet(); }
void myMainWindow::setTargetCalibConfig(qv__pc_link__calib_config_t calibConfigIN) { m_targetSet.setTargetCalibConfig(calibConfigIN); }
void myMainWindow::setTargetHwConfig(qv__pc_link__hardware_config_t hwConfigIN) { m_targetSet.setTargetHwConfig(hwConfigIN); }
void myMainWindow::setIDData(qv__pc_link__get_id_data_t idDataIN) { m_targetSet.setIDData(idDataIN); }
// The central widget sets this; the response dispatch reads it to tell whether a store follows a
// RAM write.
void myMainWindow::setState(uint stateIN) { m_sequenceState = stateIN; }

void myMainWindow::setTargetCalibTable(qv__pc_link__calib_table_t calibTableIN)
{
    // A rejected table only leaves a warning naming its slot index; the target set stays as it
    // was.
    if (!m_targetSet.setTargetCalibTable(calibTableIN))
        qCWarning(lcApp) << "calibration table with slot index" << calibTableIN.curveIndex << "ignored";
}

void myMainWindow::setTargetFluidTable(qv__pc_link__fluid_table_t fluidTableIN)
{
    if (!m_targetSet.setTargetFluidTable(fluidTableIN))
        qCWarning(lcApp) << "fluid table with slot index" << fluidTableIN.fluidIndex << "ignored";
}

// ---- lamps ----

void myMainWindow::setLEDLiveRun(bool on)
{
    // Off goes back to Undefined, never to Failure; these lamps only show whether something runs.
    setLamp(m_liveRunLamp, on ? LampState::Success : LampState::Undefined);
}

void myMainWindow::setLEDSimulation(bool on)
{
    setLamp(m_simulationLamp, on ? LampState::Success : LampState::Undefined);
}

void myMainWindow::startTimerLiveRunLED() { setLEDLiveRun(true); }
void myMainWindow::stopTimerLiveRunLED() { setLEDLiveRun(false); }
void myMainWindow::startTimerSimulationLED() { setLEDSimulation(true); }
void myMainWindow::stopTimerSimulationLED() { setLEDSimulation(false); }

// Read back from the label's "lampState" property; an unset property converts to 0, the undefined
// state.
int myMainWindow::connectionLampState() const { return m_connectionLamp->property("lampState").toInt(); }
int myMainWindow::liveRunLampState() const { return m_liveRunLamp->property("lampState").toInt(); }
int myMainWindow::simulationLampState() const { return m_simulationLamp->property("lampState").toInt(); }

void myMainWindow::communicationChanged(int connected)
{
    // A store cut off by a loss is never answered: a state left at "store pending" would keep the
    // next plain write's acknowledgements from ever enabling the widget again.
    if (connected == TargetLink::kLost || connected == TargetLink::kConnected)
        m_sequenceState = 0;
    // A new connection turns the lamp green and emits the central widget's sig_SetForceData.
    if (connected == TargetLink::kConnected) {
        qCDebug(lcApp) << "ConnectionStatus changed to connected";
        setLamp(m_connectionLamp, LampState::Success);
        qCDebug(lcApp) << "sig_SetForceData()";
        emit m_centralWidget->sig_SetForceData();
    } else if (connected == TargetLink::kLost) {
        qCDebug(lcApp) << "ConnectionStatus changed to disconnected";
        setLamp(m_connectionLamp, LampState::Failure);
        // The bar is cleared before the cut-off write's message is shown, so that message stays on
        // top. Clearing the identity makes the next identification be logged and shown again.
        m_statusBar->clearMessage();
        m_shownIdentity.clear();
        m_centralWidget->ConnectionLost();
        if (m_centralWidget->writeCutOffByLoss())
            showStatus(tr("Write not completed: connection to the target lost"), kFailureMessageMs);
        // After a loss the forcing echo cannot arrive, so a pending close runs at once instead of
        // waiting for the timer. The second closeEvent sees m_closing and accepts.
        if (m_closing)
            QTimer::singleShot(0, this, &QWidget::close);
    }
}

// ---- events ----

void myMainWindow::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_F1) {
        m_centralWidget->openHelpFile();
        return;
    }
    // Ignoring the event passes every key other than F1 on to the parent's handling.
    event->ignore();
}

void myMainWindow::closeEvent(QCloseEvent *event)
{
    // Accepts at once for the deferred second close or when no target is connected, since then
    // nothing needs to be sent.
    if (m_closing || !m_link->isConnected()) {
        event->accept();
        return;
    }
    // An all-zero forcing record ends any input simulation still running on the target. The
    // window stays until the target has echoed it (or a short wait is over); closing at once
    // would end the event loop before the link ever sent it.
    const qv__pc_link__force_measurement_data_t noForcing{};
    // A negative result means the record could not be queued; waiting would be pointless, so the
    // window closes at once.
    if (m_link->queueRequest(MSG_FORCE_MEASUREMENT_SET, &noForcing) < 0) {
        event->accept();
        return;
    }
    m_closing = true;
    // This timer closes the window after 1000 ms even without an echo; the zero echo or a
    // connection loss closes it sooner.
    QTimer::singleShot(kCloseFlushTimeoutMs, this, &QWidget::close);
    event->ignore();
}
