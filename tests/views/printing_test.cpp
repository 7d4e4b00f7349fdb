/*
 * Checks printing in three layers: the layout arithmetic on plain numbers, list and graph
 * printouts into PDF files, and the commands that ask for a zoom rate or a file name first. The
 * PDF files go to a temporary folder and are read back with pdfinfo, pdftotext and pdftoppm, which
 * must be installed. The fixtures build on each other: PrintFixture holds the meter state and its
 * buffers, GraphPrintFixture fills them with 30 samples, and CommandFixture adds a parent for
 * dialogs. Samples count from 1 throughout; entry 0 of each buffer is not printed.
 */
#include "meter/units.h"
#include "views/canvas.h"
#include "views/graphwindow.h"
#include "views/printing.h"
#include "views/printlayout.h"
#include "views/scaledialog.h"

#include <QFile>
#include <QFontMetricsF>
#include <QImage>
#include <QLabel>
#include <QPageLayout>
#include <QPageSetupDialog>
#include <QPageSize>
#include <QPrinter>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTimer>

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <string>
#include <vector>

namespace zrm {
namespace {

using namespace std::chrono;

// --- Layout arithmetic -------------------------------------------------------

TEST(PrintLayout, LinesPerPageRoundHalfToEvenLessFour) {
    struct Case {
        double pageHeight, lineHeight;
        int expected;
    };
    // 24.5 lines round to the even 24 and give 20, while 25.5 round to 26 and give 22. A line
    // height of 0 gives 0, a page of one line gives 1 - 4 = -3 without being raised to 0, and a
    // huge quotient stops at 32767, the largest 16-bit number.
    const Case cases[] = {
        {24 * 230.0, 230, 20}, {24.4 * 230, 230, 20}, {24.5 * 230, 230, 20}, {25.5 * 230, 230, 22},
        {15840, 240, 62},      {100, 0, 0},           {230, 230, -3},        {1e12, 1, 32767},
    };
    for (const Case& c : cases)
        EXPECT_EQ(listLinesPerPage(c.pageHeight, c.lineHeight), c.expected)
            << c.pageHeight << " / " << c.lineHeight;
}

// Where the pager put one line, and whether it called for a new page before that line.
struct PagerStep {
    std::int32_t page, row;
    bool newPage;
};

std::vector<PagerStep> walk(std::int16_t linesPerPage, int lines) {
    ListPager pager(linesPerPage);
    std::vector<PagerStep> steps;
    for (int i = 0; i < lines; ++i) {
        // nextLine moves the pager, so page and row are read after it and belong to the line just
        // placed.
        const bool newPage = pager.nextLine();
        steps.push_back({pager.page(), pager.row(), newPage});
    }
    return steps;
}

TEST(PrintLayout, TwentyLinesPerPageSpreadFiftySamplesOverThreePages) {
    const auto steps = walk(20, 50);
    // Samples 1 to 18 on rows 3 to 20, 19 to 37 on rows 2 to 20, 38 to 50 on rows 2 to 14.
    for (int i = 1; i <= 50; ++i) {
        const PagerStep& s = steps[i - 1];
        const int page = i <= 18 ? 0 : i <= 37 ? 1 : 2;
        // The first page starts a row lower than the others, so it holds 18 lines and a full later
        // page 19. Sample 19 gets row 19 - 17 = 2 and sample 38 gets row 38 - 36 = 2.
        const int row = page == 0 ? i + 2 : page == 1 ? i - 17 : i - 36;
        EXPECT_EQ(s.page, page) << i;
        EXPECT_EQ(s.row, row) << i;
        EXPECT_EQ(s.newPage, i == 19 || i == 38) << i;
    }
}

TEST(PrintLayout, TooFewLinesPerPagePutEveryLineOnANewPage) {
    for (const std::int16_t linesPerPage : {2, 0, -3}) {
        // Even the first line asks for a new page here, so page 0 stays without a line and the
        // three lines land on row 2 of pages 1, 2 and 3.
        const auto steps = walk(linesPerPage, 3);
        for (int i = 0; i < 3; ++i) {
            EXPECT_TRUE(steps[i].newPage);
            EXPECT_EQ(steps[i].page, i + 1);
            EXPECT_EQ(steps[i].row, 2);
        }
    }
}

TEST(PrintLayout, ValueTextIsInTheSamplesOwnUnit) {
    struct Case {
        double value;
        bool ac;
        const char* sampleUnit;
        double bufferScale;
        const char* expected;
    };
    // The value is divided by the buffer's scale to get back to the unit it was recorded in: 1500
    // / 1000 = 1.5 and 0.047 / 0.001 = 47. A number that is not negative keeps a blank for its
    // sign, which is why "AC" is followed by two blanks. An overload is recognised both when the
    // buffer holds it unscaled, as in the Mohm case, and when it was scaled down with the rest.
    const Case cases[] = {
        {1.5, false, "V    ", 1, " 1.5V"},
        {1.5, true, "V", 1, "AC  1.5V"},
        {-2.25, false, "mV", 1, "-2.25mV"},
        {1500, false, "V", 1000, " 1.5V"},       // recorded in V, buffer rescaled to mV
        {4700, false, "Kohm", 1000, " 4.7Kohm"}, // the meter's capital K
        {0.047, false, "nF", 0.001, " 47nF"},
        {kOverloadText, false, "V", 1, "0L V"},
        {kOverloadText, true, "Mohm", 1000, "AC 0L Mohm"},
        {kOverloadText / 1000, false, "mV", 0.001, "0L mV"}, // rescaled down, still overload
        {999999999999.0, false, "V", 1, "0L V"},
        {999999999998.0, false, "V", 1, " 999999999998V"},
        {3, false, "", 1, " 3"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(listPrintValueText(c.value, c.ac, c.sampleUnit, c.bufferScale), c.expected)
            << c.value << " " << c.sampleUnit << " scaled by " << c.bufferScale;
}

// A recording that went from volts to milliamperes, printed as recorded and
// after the options dialog moved the current to amperes.
TEST(PrintLayout, ARecordingOfSeveralUnitsPrintsEachInItsOwn) {
    AppContext context;
    MeterState state{context};
    Samples& s = state.samples;
    // Entry 0 is a filler, so three samples need buffers of four.
    s.SampleValues = {0, 1.5, -2.25, 20};
    s.SampleUnits = {FixedText<5>(), FixedText<5>("V"), FixedText<5>("V"), FixedText<5>("mA")};
    s.SampleAC = {0, 0, 0, 1};
    s.SampleTimes.assign(4, DateTime{});
    s.FileRecordCount = 3;
    state.reading.UnitText = "mA";
    const std::vector<std::string> expected = {" 1.5V", "-2.25V", "AC  20mA"};
    for (int i = 1; i <= 3; ++i)
        EXPECT_EQ(listPrintFields(s, i).value, expected[i - 1]) << i;

    // Moving to amperes turns the stored 20 into 0.02, yet the printed texts must stay the same,
    // those of the volt samples included.
    RescaleSamples(state.reading, s, "A", 0, 1);
    EXPECT_EQ(s.SampleValues[3], 0.02);
    for (int i = 1; i <= 3; ++i)
        EXPECT_EQ(listPrintFields(s, i).value, expected[i - 1]) << "rescaled, " << i;
}

TEST(PrintLayout, CountIsCutToWhatTheBuffersHold) {
    Samples samples;
    EXPECT_EQ(listPrintCount(samples), 0);
    samples.SampleValues.resize(11);
    samples.SampleTimes.resize(11);
    samples.SampleAC.resize(11);
    // The shortest buffer sets the bound: 8 units less entry 0 leave 7 samples, however many the
    // record count claims. A negative count becomes 0.
    samples.SampleUnits.resize(8);
    samples.FileRecordCount = 5;
    EXPECT_EQ(listPrintCount(samples), 5);
    samples.FileRecordCount = 20;
    EXPECT_EQ(listPrintCount(samples), 7);
    samples.FileRecordCount = -1;
    EXPECT_EQ(listPrintCount(samples), 0);
}

TEST(PrintLayout, FieldsMoveToTheNextPrintZone) {
    // The next zone starts at the first multiple of the zone width beyond the position. A position
    // exactly on a boundary therefore moves on by a whole zone, 1540 to 3080, and a width of 0
    // leaves the position as it is.
    EXPECT_DOUBLE_EQ(nextPrintZone(700, 1540), 1540);
    EXPECT_DOUBLE_EQ(nextPrintZone(1600, 1540), 3080); // reaching into zone 2 moves on to zone 3
    EXPECT_DOUBLE_EQ(nextPrintZone(1540, 1540), 3080);
    EXPECT_DOUBLE_EQ(nextPrintZone(0, 1540), 1540);
    EXPECT_DOUBLE_EQ(nextPrintZone(700, 0), 700);
}

TEST(PrintLayout, GraphHeightFollowsTheZoomRate) {
    EXPECT_EQ(graphPrintHeight(10635, 1, 2640, 10635), 2640);
    // The paper width times the zoom rate keeps the proportions of the picture: 11000 * 2640 /
    // 10635 = 2730.61. A rate that is zero, negative or not a number gives 0, as does a picture
    // without width, and a height too large for 32 bits stops at the largest value.
    EXPECT_EQ(graphPrintHeight(11000, 1, 2640, 10635), 2731); // 2730.61
    EXPECT_EQ(graphPrintHeight(11000, 2, 2640, 10635), 5461); // 5461.22
    EXPECT_EQ(graphPrintHeight(6, 1, 1, 4), 2);               // 1.5 to even
    EXPECT_EQ(graphPrintHeight(10, 1, 1, 4), 2);              // 2.5 to even
    EXPECT_EQ(graphPrintHeight(11000, 0, 2640, 10635), 0);
    EXPECT_EQ(graphPrintHeight(11000, -1, 2640, 10635), 0);
    EXPECT_EQ(graphPrintHeight(11000, NAN, 2640, 10635), 0);
    EXPECT_EQ(graphPrintHeight(11000, 1, 2640, 0), 0);
    EXPECT_EQ(graphPrintHeight(11000, 1e300, 2640, 10635), 2147483647);
}

// --- Printouts into real PDF files ------------------------------------------

DateTime at(int h, int mi, int s) {
    // A time on one fixed day in local time, which the list prints as 03/05.
    return local_days{year{2026} / month{3} / day{5}} + hours{h} + minutes{mi} + seconds{s};
}

QString run(const QString& program, const QStringList& arguments) {
    QProcess process;
    process.start(program, arguments);
    // A program that is missing, fails or takes over 30 seconds gives an empty text, so the
    // callers find no match instead of stopping.
    if (!process.waitForFinished(30000) || process.exitCode() != 0)
        return {};
    return QString::fromUtf8(process.readAllStandardOutput());
}

int pageCount(const QString& pdf) {
    const QRegularExpressionMatch match = QRegularExpression(QStringLiteral("Pages:\\s+(\\d+)"))
                                              .match(run(QStringLiteral("pdfinfo"), {pdf}));
    // -1 tells an unreadable file or a failed pdfinfo from a real number of pages.
    return match.hasMatch() ? match.captured(1).toInt() : -1;
}

// The text of each page, its non-empty lines with runs of blanks made one.
std::vector<QStringList> pageLines(const QString& pdf) {
    std::vector<QStringList> pages;
    // The -layout option keeps the fields of a printed line on one line of text, and "-" sends the
    // text to the standard output, where run collects it.
    const QString text = run(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), pdf, "-"});
    for (const QString& page : text.split(QLatin1Char('\f'))) {
        QStringList lines;
        for (const QString& line : page.split(QLatin1Char('\n'))) {
            const QString simple = line.simplified();
            if (!simple.isEmpty())
                lines << simple;
        }
        pages.push_back(lines);
    }
    // pdftotext ends a page with a form feed, so the split leaves an empty part after the last
    // one. Blank pages at the end are dropped along with it, so only pageCount can notice those.
    while (!pages.empty() && pages.back().isEmpty())
        pages.pop_back();
    return pages;
}

struct PrintFixture : ::testing::Test {
    // Removes itself and the printed files at the end of the test.
    QTemporaryDir dir;
    // Declared before the state, which is built from it.
    AppContext context;
    MeterState state{context};

    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        state.context.settings.BufferSize = 100;
        state.context.settings.of(Quantity::Voltage).LimitLow = 0;
        state.context.settings.of(Quantity::Voltage).LimitHigh = 10;
        state.reading.UnitText = "mV";
        state.graph.GraphXZoom = 10;
        state.graph.GraphYZoom = 10;
        // The record count stays untouched here, so a test that does not call fill has nothing to
        // print. The four buffers get equal lengths, because the shortest one limits the count.
        Samples& s = state.samples;
        s.SampleValues.assign(101, 0.0);
        s.SampleTimes.assign(101, DateTime{});
        s.SampleAC.assign(101, 0);
        s.SampleUnits.assign(101, FixedText<5>("V"));
    }

    // Samples 1 to count rescaled from V to mV: i × 100 mV recorded in V,
    // sample 7 an AC reading, sample 9 an overload, sample 12 recorded as
    // 1200 mV (and multiplied by the rescale like the others).
    void fill(int count) {
        // The count may be at most 100, the last entry of the buffers. Samples 7, 9 and 12 are
        // changed whatever the count, and stay unprinted when it is lower.
        Samples& s = state.samples;
        for (int i = 1; i <= count; ++i) {
            s.SampleValues[i] = i * 100.0;
            s.SampleTimes[i] = at(14, 7, 0) + seconds{i};
        }
        // Printing divides by this, so sample 1 with its 100 comes out as 0.1V.
        s.SampleScale = 1000;
        s.SampleAC[7] = 1;
        s.SampleValues[9] = kOverloadText;
        s.SampleUnits[12] = "mV";
        // Divided by the scale this is 1200 again, printed with the sample's own unit as 1200mV.
        s.SampleValues[12] = 1200.0 * 1000;
        s.FileRecordCount = count;
    }

    QString path(const char* name) const { return dir.filePath(QString::fromLatin1(name)); }

    // Has to be called again before the next job if that is to go to another file.
    static void toPdf(QPrinter& printer, const QString& file) {
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(file);
    }

    // A page on which the list prints linesPerPage lines, without margins.
    static void setPageForLines(QPrinter& printer, int linesPerPage) {
        // The font is measured on the printer itself, in its pixels, and then turned into twips,
        // so the height matches what the printout will use.
        const double lineTwips =
            QFontMetricsF(printFont(), &printer).height() / Canvas::pixelsPerTwip(printer);
        // The layout takes four lines off, so they are added here, and the extra 0.2 keeps the
        // quotient clear of a half: 24.2 rounds to 24 and leaves 20. Twenty twips make a point.
        const double heightPoints = (linesPerPage + 4.2) * lineTwips / 20;
        // ExactMatch keeps the odd height from being taken for a standard paper size close to it.
        printer.setPageLayout(QPageLayout(QPageSize(QSizeF(595, heightPoints), QPageSize::Point,
                                                    QString(), QPageSize::ExactMatch),
                                          QPageLayout::Portrait, QMarginsF(0, 0, 0, 0)));
    }
};

// Comes from the same function as the printout, with blanks reduced as in pageLines. A comparison
// with it therefore proves which sample stands where, but not that the text is right; the literal
// texts in the list test do that.
QString expectedLine(const MeterState& state, int i) {
    const ListPrintFields f = listPrintFields(state.samples, i);
    return QString::fromStdString(f.number + " " + f.value + " " + f.time).simplified();
}

TEST_F(PrintFixture, ListOfFiftySamplesOnTwentyLinePages) {
    fill(50);
    QPrinter printer(QPrinter::HighResolution);
    toPdf(printer, path("list.pdf"));
    setPageForLines(printer, 20);

    const ListPrintResult result = printListOn(printer, state);
    EXPECT_EQ(result.outcome, PrintOutcome::Printed);
    EXPECT_EQ(result.linesPerPage, 20);
    EXPECT_EQ(result.pages, 3);
    EXPECT_EQ(pageCount(path("list.pdf")), 3);

    const auto pages = pageLines(path("list.pdf"));
    ASSERT_EQ(pages.size(), 3u);
    // The first sample of each page; the last entry is one past the end, so that each page runs up
    // to the start of the next.
    const int firsts[] = {1, 19, 38, 51};
    for (int p = 0; p < 3; ++p) {
        QStringList expected;
        for (int i = firsts[p]; i < firsts[p + 1]; ++i)
            expected << expectedLine(state, i);
        EXPECT_EQ(pages[p], expected) << "page " << p + 1;
    }
    // The texts themselves, as the reader of the paper sees them.
    EXPECT_EQ(pages[0][0], "1 0.1V 03/05 14:07:01");
    // The stored 700 at a scale of 1000 gives 0.7.
    EXPECT_EQ(pages[0][6], "7 AC 0.7V 03/05 14:07:07");
    EXPECT_EQ(pages[0][8], "9 0L V 03/05 14:07:09");
    EXPECT_EQ(pages[0][11], "12 1200mV 03/05 14:07:12");
    EXPECT_EQ(pages[2].back(), "50 5V 03/05 14:07:50");
}

TEST_F(PrintFixture, ListOfTwentySamplesFitsTwoPages) {
    fill(20);
    QPrinter printer(QPrinter::HighResolution);
    toPdf(printer, path("list20.pdf"));
    setPageForLines(printer, 20);

    EXPECT_EQ(printListOn(printer, state).pages, 2);
    EXPECT_EQ(pageCount(path("list20.pdf")), 2);
    // Twenty samples do not fit one page of twenty lines: the first page takes 18 and two are left
    // over.
    const auto pages = pageLines(path("list20.pdf"));
    ASSERT_EQ(pages.size(), 2u);
    EXPECT_EQ(pages[0].size(), 18);
    EXPECT_EQ(pages[1], QStringList({expectedLine(state, 19), expectedLine(state, 20)}));
}

// Where pdftotext finds the words of the first line, in points from the left.
std::vector<double> firstLineWordLefts(const QString& pdf) {
    // The -bbox option gives each word as an element with its corners in points.
    const QString html = run(QStringLiteral("pdftotext"), {QStringLiteral("-bbox"), pdf, "-"});
    const QRegularExpression word(QStringLiteral("<word xMin=\"([0-9.]+)\" yMin=\"([0-9.]+)\""));
    std::vector<double> lefts;
    double firstTop = -1;
    for (auto it = word.globalMatch(html); it.hasNext();) {
        const auto m = it.next();
        const double top = m.captured(2).toDouble();
        if (firstTop < 0)
            firstTop = top;
        // Words whose tops lie within a point of the first word's count as its line; the first
        // word further off ends the search.
        if (std::fabs(top - firstTop) > 1)
            break;
        lefts.push_back(m.captured(1).toDouble());
    }
    return lefts;
}

TEST_F(PrintFixture, ListFieldsStartAtPrintZones) {
    fill(7);
    // One line is enough to measure, and it must come after fill, which sets the count itself.
    state.samples.FileRecordCount = 1;
    QPrinter printer(QPrinter::HighResolution);
    toPdf(printer, path("zones.pdf"));
    // Without margins a position in the printout is also the distance from the edge of the paper,
    // which is what pdftotext reports.
    printer.setPageMargins(QMarginsF(0, 0, 0, 0));
    ASSERT_EQ(printListOn(printer, state).outcome, PrintOutcome::Printed);

    const QFontMetricsF metrics(printFont(), &printer);
    // From pixels to twips, then by 20 to points.
    const double pointsPerPixel = 1 / Canvas::pixelsPerTwip(printer) / 20;
    const double zonePoints = kPrintZoneChars * metrics.averageCharWidth() * pointsPerPixel;
    // "1", "0.1V", "03/05", "14:07:01"
    const std::vector<double> lefts = firstLineWordLefts(path("zones.pdf"));
    // Three fields make four words, since the time field has a blank between date and time.
    ASSERT_EQ(lefts.size(), 4u);
    // Number and value begin with the blank of their sign, the time does not.
    const double blank = metrics.horizontalAdvance(QLatin1Char(' ')) * pointsPerPixel;
    EXPECT_NEAR(lefts[0], kListLineLeft / 20 + blank, 1);
    EXPECT_NEAR(lefts[1], zonePoints + blank, 1);
    EXPECT_NEAR(lefts[2], 2 * zonePoints, 0.5);
}

TEST_F(PrintFixture, EmptyBufferStartsNoJob) {
    QPrinter printer(QPrinter::HighResolution);
    toPdf(printer, path("empty.pdf"));
    EXPECT_EQ(printListOn(printer, state).outcome, PrintOutcome::Nothing);
    // A job that was begun would have left a file.
    EXPECT_FALSE(QFile::exists(path("empty.pdf")));
}

TEST_F(PrintFixture, UnwritableFileIsAFailure) {
    fill(3);
    QPrinter printer(QPrinter::HighResolution);
    // The folder does not exist in the temporary one, so the file cannot be created there.
    toPdf(printer, path("missing-folder/list.pdf"));
    EXPECT_EQ(printListOn(printer, state).outcome, PrintOutcome::Failed);
    EXPECT_EQ(printGraphOn(printer, state, 1, {}).outcome, PrintOutcome::Failed);
}

TEST_F(PrintFixture, ProgressReportsTheLinesAndCanCancel) {
    fill(100);
    QPrinter printer(QPrinter::HighResolution);
    toPdf(printer, path("progress.pdf"));
    std::vector<std::int32_t> reports;
    auto report = [&](std::int32_t done, std::int32_t total) {
        EXPECT_EQ(total, 100);
        reports.push_back(done);
        // True lets the printout go on; false, as in the cancel function below, stops it.
        return true;
    };
    EXPECT_EQ(printListOn(printer, state, report).outcome, PrintOutcome::Printed);
    ASSERT_FALSE(reports.empty());
    // The final report has to reach the total, so that a progress display ends full.
    EXPECT_EQ(reports.back(), 100);

    reports.clear();
    toPdf(printer, path("cancel.pdf"));
    auto cancel = [&](std::int32_t done, std::int32_t) {
        reports.push_back(done);
        return false;
    };
    EXPECT_EQ(printListOn(printer, state, cancel).outcome, PrintOutcome::Cancelled);
    // The first refusal ends the job without asking a second time.
    EXPECT_EQ(reports.size(), 1u);
}

// Share of dark pixels on the page rendered at 50 dpi.
double inkShare(const QString& pdf, const QString& stem) {
    // With -singlefile only the first page is rendered, and its file is the stem plus .pgm without
    // a page number.
    run(QStringLiteral("pdftoppm"),
        {QStringLiteral("-r"), QStringLiteral("50"), QStringLiteral("-gray"),
         QStringLiteral("-singlefile"), pdf, stem});
    const QImage page(stem + QStringLiteral(".pgm"));
    // A page that was not rendered gives -1, which fails a check for a least share of ink.
    if (page.isNull())
        return -1;
    int dark = 0;
    for (int y = 0; y < page.height(); ++y)
        for (int x = 0; x < page.width(); ++x)
            dark += qGray(page.pixel(x, y)) < 128;
    return double(dark) / (page.width() * page.height());
}

struct GraphPrintFixture : PrintFixture {
    void SetUp() override {
        PrintFixture::SetUp();
        // Comes before the loop below, which replaces the values set here, the overload of sample
        // 9 among them. The new values run from 0 to 9 and so stay within the voltage limits of 0
        // and 10.
        fill(30);
        state.reading.UnitText = "V";
        for (int i = 1; i <= 30; ++i)
            state.samples.SampleValues[i] = (i % 10) * 1.0;
        state.reading.ActiveLimitLow = 0; // stale limits: the printout selects those of "V"
        state.reading.ActiveLimitHigh = 0;
    }
};

TEST_F(GraphPrintFixture, FrameAndPointsOnOnePageThenTheScreenFrame) {
    QPrinter printer(QPrinter::HighResolution);
    toPdf(printer, path("graph.pdf"));

    GraphWindow window(state, nullptr);
    int screenFrames = 0;
    // Stands in for the window's redraw: it counts the calls and still draws the real frame, so
    // the window's layout can be checked afterwards.
    ScreenGraph screen{window.pictureHeightTwips(), window.pictureWidthTwips(), [&] {
                           ++screenFrames;
                           window.DrawGraphFrame();
                       }};
    const GraphPrintResult result = printGraphOn(printer, state, 1, screen);

    EXPECT_EQ(result.outcome, PrintOutcome::Printed);
    const double scale = Canvas::pixelsPerTwip(printer);
    // The result is in twips, while the printer gives its width in pixels.
    EXPECT_EQ(result.width, std::lround(printer.width() / scale));
    EXPECT_EQ(result.height, graphPrintHeight(result.width, 1, window.pictureHeightTwips(),
                                              window.pictureWidthTwips()));
    EXPECT_EQ(state.reading.ActiveLimitLow, 0);
    EXPECT_EQ(state.reading.ActiveLimitHigh, 10);

    // The screen frame for the selected limits first; the paper's frame is
    // the printout's own and leaves the window's alone.
    EXPECT_EQ(screenFrames, 1);
    EXPECT_TRUE(window.layout().drawn);
    EXPECT_EQ(window.layout().GraphLeftMargin, 100);
    EXPECT_EQ(window.layout().GraphTopMargin, 50);
    EXPECT_DOUBLE_EQ(state.reading.LastValue, 0.0); // sample 30
    EXPECT_DOUBLE_EQ(state.graph.GraphPrevValue, 0.0);

    EXPECT_EQ(pageCount(path("graph.pdf")), 1);
    const auto pages = pageLines(path("graph.pdf"));
    ASSERT_EQ(pages.size(), 1u);
    // The top label, then the base label at the start of the sample axis.
    ASSERT_GE(pages[0].size(), 2);
    // The blank is optional, because the text extraction may or may not see a gap between number
    // and unit.
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^10 ?V$")).match(pages[0].front()).hasMatch())
        << pages[0].front().toStdString();
    EXPECT_TRUE(
        QRegularExpression(QStringLiteral("^0 ?V 100 200 300")).match(pages[0].back()).hasMatch())
        << pages[0].back().toStdString();
    // The extracted text says nothing about lines and points, so the rendered page must also show
    // some ink, at least 5 dark pixels in 10000.
    EXPECT_GT(inkShare(path("graph.pdf"), path("graph")), 0.0005);
}

TEST_F(GraphPrintFixture, LastValueAndPrevValueFollowTheLastSample) {
    // No other sample holds 7.5, so only the last one can have put it into the two fields.
    state.samples.SampleValues[30] = 7.5;
    QPrinter printer(QPrinter::HighResolution);
    toPdf(printer, path("last.pdf"));
    printGraphOn(printer, state, 1, {});
    EXPECT_DOUBLE_EQ(state.reading.LastValue, 7.5);
    EXPECT_DOUBLE_EQ(state.graph.GraphPrevValue, 7.5);
}

TEST_F(GraphPrintFixture, FitYPrintsAFrameWhereTheLimitsLeaveNone) {
    // With both limits at 0 there is no range to draw, so the range has to come from the samples.
    state.context.settings.of(Quantity::Voltage).LimitLow =
        state.context.settings.of(Quantity::Voltage).LimitHigh = 0;
    QPrinter printer(QPrinter::HighResolution);
    toPdf(printer, path("fit.pdf"));
    ScreenGraph screen;
    screen.fitY = true;
    EXPECT_EQ(printGraphOn(printer, state, 1, screen).outcome, PrintOutcome::Printed);
    const auto pages = pageLines(path("fit.pdf"));
    ASSERT_EQ(pages.size(), 1u);
    ASSERT_GE(pages[0].size(), 2);
    // Samples 0 to 9 V: a range of 0 to 10 V.
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^10 ?V$")).match(pages[0].front()).hasMatch())
        << pages[0].front().toStdString();
}

TEST_F(GraphPrintFixture, ZoomRateZeroPrintsAFrameOfHeightZero) {
    QPrinter printer(QPrinter::HighResolution);
    toPdf(printer, path("flat.pdf"));
    int screenFrames = 0;
    const GraphPrintResult result =
        printGraphOn(printer, state, 0, {2640, 10635, [&] { ++screenFrames; }});
    // A height of 0 is no failure: the page is still printed and the screen frame is still drawn
    // once.
    EXPECT_EQ(result.outcome, PrintOutcome::Printed);
    EXPECT_EQ(result.height, 0);
    EXPECT_EQ(screenFrames, 1);
    EXPECT_EQ(pageCount(path("flat.pdf")), 1);
}

TEST_F(GraphPrintFixture, DoubleZoomRateDoublesTheHeight) {
    QPrinter printer(QPrinter::HighResolution);
    toPdf(printer, path("tall.pdf"));
    const GraphPrintResult one = printGraphOn(printer, state, 1, {});
    toPdf(printer, path("tall2.pdf"));
    const GraphPrintResult two = printGraphOn(printer, state, 2, {});
    // Each height is rounded on its own, so the double can be one off: 2730.61 becomes 2731, twice
    // that is 5462, but 5461.22 becomes 5461.
    EXPECT_NEAR(two.height, 2 * one.height, 1);
}

// --- The commands, as the main window calls them -----------------------------

struct CommandFixture : GraphPrintFixture {
    // Owns the dialogs the commands open, which is how the tests find them.
    QWidget parent;
    std::vector<QString> messages;

    void SetUp() override {
        GraphPrintFixture::SetUp();
        // The skip in SetUp keeps the test body from running, so no paper is used.
        if (Printing::printerInstalled())
            GTEST_SKIP() << "a printer is installed; the commands would print on it";
    }

    // Null while no such dialog is open.
    ScaleDialog* openScaleDialog() { return parent.findChild<ScaleDialog*>(); }
};

TEST_F(CommandFixture, PrintGraphAsksForTheYZoomRateThenPrints) {
    GraphWindow window(state, nullptr);
    Printing printing(state, &parent, &window);
    int asked = 0;
    printing.setFileNameAsker([&] {
        ++asked;
        return path("graph-command"); // the suffix is added
    });
    // Returns with the dialog still open, so the test can fill it in; the printing itself follows
    // from the OK button.
    printing.printGraph();

    ScaleDialog* dialog = openScaleDialog();
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->findChild<QLabel*>(QStringLiteral("Label1"))->text(), "Y zoom rate:");
    EXPECT_EQ(dialog->text(), "1");
    dialog->setText(QStringLiteral("2"));
    // The click does the rest before it returns: it asks for the file name, prints and leaves the
    // file ready to be read.
    dialog->findChild<QPushButton*>(QStringLiteral("btnOK"))->click();

    EXPECT_EQ(asked, 1);
    // The rate typed into the dialog is kept in this field.
    EXPECT_DOUBLE_EQ(state.graph.GraphXScale, 2);
    EXPECT_EQ(pageCount(path("graph-command.pdf")), 1);
    EXPECT_EQ(window.layout().GraphLeftMargin, 100); // the window's frame was never left
}

TEST_F(CommandFixture, PrintListIntoTheNamedFile) {
    // The list needs no graph window, so none is given.
    Printing printing(state, &parent, nullptr);
    printing.setFileNameAsker([&] { return path("list-command.pdf"); });
    printing.printList();
    EXPECT_EQ(pageCount(path("list-command.pdf")), 1);
    EXPECT_EQ(pageLines(path("list-command.pdf"))[0].size(), 30);
}

TEST_F(CommandFixture, NoFileNameOrNoSamplesPrintsNothing) {
    Printing printing(state, &parent, nullptr);
    int asked = 0;
    printing.setFileNameAsker([&] {
        ++asked;
        // An empty name means that the user gave up the choice of a file.
        return QString();
    });
    printing.printList();
    EXPECT_EQ(asked, 1);

    state.samples.FileRecordCount = 0;
    printing.printList();
    EXPECT_EQ(asked, 1); // nothing to print: no file is asked for
}

TEST_F(CommandFixture, AFileThatCannotBeWrittenIsReported) {
    Printing printing(state, &parent, nullptr);
    printing.setFileNameAsker([&] { return path("missing-folder/list.pdf"); });
    // Collects the message, so the test can compare its text and see that it came just once.
    printing.setMessageHandler([&](const QString& text) { messages.push_back(text); });
    printing.printList();
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0], "Cannot write " + path("missing-folder/list.pdf"));
}

TEST_F(CommandFixture, PrintSetupSetsUpThePdfPage) {
    Printing printing(state, &parent, nullptr);
    bool shown = false;
    // Has to be set before printSetup, which does not return while its dialog is open. The timer
    // fires in the dialog's own event loop, notes that it is visible and closes it; otherwise the
    // test would wait for a user.
    QTimer::singleShot(0, [&] {
        auto* dialog = parent.findChild<QPageSetupDialog*>();
        shown = dialog && dialog->isVisible();
        if (dialog)
            dialog->reject();
    });
    printing.printSetup();
    EXPECT_TRUE(shown);
    EXPECT_EQ(printing.printer().outputFormat(), QPrinter::PdfFormat);
}

} // namespace
} // namespace zrm
