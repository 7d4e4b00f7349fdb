#include "views/listwindow.h"

#include "views/canvas.h"
#include "views/twiplayout.h"

#include <QAbstractTableModel>
#include <QCloseEvent>
#include <QFont>
#include <QHeaderView>
#include <QTableView>
#include <QTimer>

#include <string>
#include <string_view>
#include <vector>

namespace zrm {

namespace {

constexpr int kClientWidth = 4335;
constexpr int kClientHeight = 8955;
constexpr TwipRect kGrd{120, 90, 4140, 8760};
constexpr int kColumnWidths[3] = {550, 1700, 1400};
constexpr int kRowHeight = 240;
constexpr int kColumns = 3;

const char* const kHeadings[kColumns] = {"Index", "Data", "Time"};

} // namespace

// The rows as one block of UTF-8 text with the start of each row, which keeps a
// buffer of a million samples to a few tens of megabytes and makes adding a row
// a plain append. The view hears of new rows once per pass of the event loop,
// so a file read adds its rows in one step.
class ListRowsModel : public QAbstractTableModel {
  public:
    explicit ListRowsModel(QObject* parent) : QAbstractTableModel(parent) {
        m_flush.setSingleShot(true);
        m_flush.setInterval(0);
        QObject::connect(&m_flush, &QTimer::timeout, this, [this] { showNewRows(); });
    }

    int storedRows() const { return static_cast<int>(m_starts.size()); }

    void clear() {
        beginResetModel();
        m_text.clear();
        m_starts.clear();
        m_shown = 0;
        endResetModel();
    }

    // Tells the view of the rows added since it last heard.
    void showNewRows() {
        if (m_shown >= storedRows())
            return;
        beginInsertRows({}, m_shown, storedRows() - 1);
        m_shown = storedRows();
        endInsertRows();
    }

    void append(const QString& row) {
        m_starts.push_back(m_text.size());
        m_text += row.toStdString();
        if (!m_flush.isActive())
            m_flush.start();
    }

    QString cell(int row, int column) const {
        if (row < 0 || row >= storedRows() || column < 0 || column >= kColumns)
            return {};
        const std::size_t begin = m_starts[static_cast<std::size_t>(row)];
        const std::size_t end =
            row + 1 < storedRows() ? m_starts[static_cast<std::size_t>(row) + 1] : m_text.size();
        std::string_view text(m_text.data() + begin, end - begin);
        for (int i = 0; i < column; ++i) {
            const auto tab = text.find('\t');
            if (tab == std::string_view::npos)
                return {};
            text.remove_prefix(tab + 1);
        }
        text = text.substr(0, text.find('\t'));
        return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
    }

    int rowCount(const QModelIndex& parent = {}) const override {
        return parent.isValid() ? 0 : m_shown;
    }
    int columnCount(const QModelIndex& parent = {}) const override {
        return parent.isValid() ? 0 : kColumns;
    }

    QVariant data(const QModelIndex& index, int role) const override {
        if (!index.isValid())
            return {};
        if (role == Qt::DisplayRole)
            return cell(index.row(), index.column());
        if (role == Qt::TextAlignmentRole)
            return QVariant::fromValue(index.column() < 2
                                           ? Qt::Alignment(Qt::AlignRight | Qt::AlignVCenter)
                                           : Qt::Alignment(Qt::AlignCenter));
        return {};
    }

    QVariant headerData(int section, Qt::Orientation orientation, int role) const override {
        if (orientation != Qt::Horizontal || section < 0 || section >= kColumns)
            return {};
        if (role == Qt::DisplayRole)
            return QString::fromLatin1(kHeadings[section]);
        if (role == Qt::TextAlignmentRole)
            return QVariant::fromValue(Qt::Alignment(Qt::AlignCenter));
        return {};
    }

    Qt::ItemFlags flags(const QModelIndex& index) const override {
        return index.isValid() ? Qt::ItemIsEnabled | Qt::ItemIsSelectable : Qt::NoItemFlags;
    }

  private:
    std::string m_text;
    std::vector<std::size_t> m_starts;
    int m_shown = 0;
    QTimer m_flush;
};

ListWindow::ListWindow(QWidget* mainWindow)
    : QWidget(mainWindow, Qt::Tool), m_model(new ListRowsModel(this)), m_grd(new QTableView(this)),
      m_placer(
          this, mainWindow,
          {PlacementSide::Right, PlacementSide::Below, PlacementSide::Left, PlacementSide::Above}) {
    setObjectName(QStringLiteral("frmList"));
    setWindowTitle(QStringLiteral("List"));
    m_grd->setObjectName(QStringLiteral("grd"));
    QFont font(QStringLiteral("Liberation Sans"));
    font.setStyleHint(QFont::SansSerif);
    font.setPointSizeF(8.25);
    m_grd->setFont(font);

    const double scale = Canvas::pixelsPerTwip(*this);
    placeTwips(m_grd, kGrd);
    setFixedSize(twipsToPixels(kClientWidth, scale), twipsToPixels(kClientHeight, scale));

    m_grd->setModel(m_model);
    m_grd->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_grd->setSelectionMode(QAbstractItemView::ContiguousSelection);
    m_grd->setWordWrap(false);
    QHeaderView* rows = m_grd->verticalHeader();
    rows->hide();
    rows->setMinimumSectionSize(1);
    rows->setSectionResizeMode(QHeaderView::Fixed);
    rows->setDefaultSectionSize(twipsToPixels(kRowHeight, scale));
    QHeaderView* heading = m_grd->horizontalHeader();
    heading->setSectionResizeMode(QHeaderView::Fixed);
    heading->setMinimumSectionSize(1);
    heading->setHighlightSections(false);
    heading->setFixedHeight(twipsToPixels(kRowHeight, scale));
    for (int column = 0; column < kColumns; ++column)
        m_grd->setColumnWidth(column, twipsToPixels(kColumnWidths[column], scale));

    m_model->append(QString());
    m_model->showNewRows();
    m_grd->selectionModel()->setCurrentIndex(m_model->index(0, 0), QItemSelectionModel::NoUpdate);
}

ListWindow::~ListWindow() = default;

void ListWindow::clearRows() {
    m_model->clear();
}

void ListWindow::addRow(const QString& tabSeparatedText) {
    m_model->append(tabSeparatedText);
}

int ListWindow::rowCount() const {
    return 1 + m_model->storedRows();
}

QString ListWindow::cellText(int row, int column) const {
    if (row == 0)
        return column >= 0 && column < kColumns ? QString::fromLatin1(kHeadings[column])
                                                : QString();
    return m_model->cell(row - 1, column);
}

void ListWindow::setGridColors(const GridColors& c) {
    auto name = [](const QColor& color) { return color.name(QColor::HexRgb); };
    m_grd->setStyleSheet(
        QStringLiteral("QTableView { background-color: %1; color: %2; gridline-color: %3;"
                       " selection-background-color: %4; selection-color: %5; }"
                       "QTableView::item { background-color: %6; color: %2; }"
                       "QTableView::item:selected { background-color: %4; color: %5; }"
                       "QHeaderView { background-color: %1; }"
                       "QHeaderView::section { background-color: %7; color: %8; padding: 0px;"
                       " border: none; border-right: 1px solid %9; border-bottom: 1px solid %9; }")
            .arg(name(c.backOutside), name(c.text), name(c.lines), name(c.backSelected),
                 name(c.textSelected), name(c.back), name(c.backFixed), name(c.textFixed),
                 name(c.linesFixed)));
}

void ListWindow::showEvent(QShowEvent* event) {
    m_placer.place();
    QWidget::showEvent(event);
}

void ListWindow::hideEvent(QHideEvent* event) {
    m_placer.hidden();
    QWidget::hideEvent(event);
}

void ListWindow::closeEvent(QCloseEvent* event) {
    event->ignore();
    hide();
}

} // namespace zrm
