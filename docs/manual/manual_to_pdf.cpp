// Renders one manual from its HTML source into an A4 PDF with Qt's own text layout and printing:
//   pelmar-manual-pdf INPUT.html OUTPUT.pdf
// Images are taken relative to the HTML file and scaled down to fit the page; a missing image, or
// content wider than the page, fails the build instead of producing a broken manual.
#include <QFile>
#include <QFileInfo>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QPrinter>
#include <QRegularExpression>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextLayout>
#include <QAbstractTextDocumentLayout>
#include <QDir>
#include <QUrl>
#include <QtMath>

#include <algorithm>

#include <cstdio>

namespace {

constexpr int kExitRendered = 0;
constexpr int kExitFailed = 1;
constexpr int kExitUsage = 2;
// Logical pixels of the HTML (image sizes) are 1/96 inch; AA_Use96Dpi below makes Qt agree.
constexpr qreal kHtmlDpi = 96.0;
constexpr qreal kMarginSideMm = 20.0;
constexpr qreal kMarginTopMm = 15.0;
constexpr qreal kMarginBottomMm = 12.0;
constexpr qreal kBodyFontPt = 10.0;
constexpr qreal kFooterFontPt = 8.0;
// A screenshot may take at most this share of a page's height, so a page keeps room for its text.
constexpr qreal kImageMaxPageShare = 0.45;
constexpr qreal kOverflowToleranceMm = 1.0;
constexpr int kMaxLayoutPasses = 50;

int fail(const QString &message)
{
    std::fprintf(stderr, "pelmar-manual-pdf: %s\n", qPrintable(message));
    return kExitFailed;
}

// Qt's HTML import does not follow <link rel="stylesheet">, so the sheet becomes the document's default.
bool loadStyleSheet(const QString &html, const QDir &baseDir, QTextDocument &document, QString &error)
{
    static const QRegularExpression link(QStringLiteral("<link\\s+rel=\"stylesheet\"\\s+href=\"([^\"]+)\""));
    const QString name = link.match(html).captured(1);
    if (name.isEmpty())
        return true;
    QFile sheet(baseDir.absoluteFilePath(name));
    if (!sheet.open(QIODevice::ReadOnly)) {
        error = QStringLiteral("cannot read the style sheet %1").arg(sheet.fileName());
        return false;
    }
    document.setDefaultStyleSheet(QString::fromUtf8(sheet.readAll()));
    return true;
}

QString metaContent(const QString &html, const QString &name)
{
    const QRegularExpression meta(QStringLiteral("<meta\\s+name=\"%1\"\\s+content=\"([^\"]*)\"").arg(name));
    return meta.match(html).captured(1);
}

// Loads every <img> of the HTML into the document and gives it a size that fits the text area.
// Returns the HTML with the sized tags, or an error text in `error`.
QString embedImages(const QString &html, const QDir &baseDir, const QSizeF &maxLogicalSize, QTextDocument &document,
                    QString &error)
{
    static const QRegularExpression imageTag(QStringLiteral("<img\\s[^>]*>"));
    static const QRegularExpression source(QStringLiteral("src=\"([^\"]+)\""));
    QString result;
    int copied = 0;
    auto tags = imageTag.globalMatch(html);
    while (tags.hasNext()) {
        const QRegularExpressionMatch tag = tags.next();
        result += html.mid(copied, tag.capturedStart() - copied);
        copied = tag.capturedEnd();
        const QString name = source.match(tag.captured()).captured(1);
        const QString path = baseDir.absoluteFilePath(name);
        const QImage image(path);
        if (name.isEmpty() || image.isNull()) {
            error = QStringLiteral("image %1 cannot be read (%2)").arg(name, path);
            return {};
        }
        QSizeF size = image.size();
        const qreal scale = std::min({1.0, maxLogicalSize.width() / size.width(), maxLogicalSize.height() / size.height()});
        size *= scale;
        document.addResource(QTextDocument::ImageResource, QUrl(name), image);
        result += QStringLiteral("<img src=\"%1\" width=\"%2\" height=\"%3\">")
                      .arg(name)
                      .arg(qFloor(size.width()))
                      .arg(qFloor(size.height()));
    }
    result += html.mid(copied);
    return result;
}

// Top of a block's first line in document coordinates.
qreal firstLineTop(const QTextDocument &document, const QTextBlock &block)
{
    const qreal top = document.documentLayout()->blockBoundingRect(block).top();
    return block.layout()->lineCount() > 0 ? top + block.layout()->lineAt(0).y() : top;
}

// A heading left alone at the foot of a page starts the next page instead, together with its text.
void keepHeadingsWithText(QTextDocument &document)
{
    const qreal pageHeight = document.pageSize().height();
    for (int pass = 0; pass < kMaxLayoutPasses; ++pass) {
        bool moved = false;
        for (QTextBlock block = document.begin(); block.isValid() && block.next().isValid(); block = block.next()) {
            if (block.blockFormat().headingLevel() == 0
                || block.blockFormat().pageBreakPolicy() & QTextFormat::PageBreak_AlwaysBefore)
                continue;
            const int headingPage = int(firstLineTop(document, block) / pageHeight);
            const int textPage = int(firstLineTop(document, block.next()) / pageHeight);
            if (textPage > headingPage) {
                QTextBlockFormat format;
                format.setPageBreakPolicy(QTextFormat::PageBreak_AlwaysBefore);
                QTextCursor(block).mergeBlockFormat(format);
                // The incremental relayout after a format change can drop the blocks that follow
                // (seen with Qt 5.15); a new page size lays the whole document out afresh.
                const QSizeF pageSize = document.pageSize();
                document.setPageSize(QSizeF());
                document.setPageSize(pageSize);
                moved = true;
                break;  // the layout below has changed
            }
        }
        if (!moved)
            return;
    }
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication::setAttribute(Qt::AA_Use96Dpi);
    QGuiApplication app(argc, argv);
    const QStringList arguments = QCoreApplication::arguments();
    if (arguments.size() != 3) {
        std::fprintf(stderr, "usage: pelmar-manual-pdf INPUT.html OUTPUT.pdf\n");
        return kExitUsage;
    }
    const QFileInfo input(arguments.at(1));
    const QString output = arguments.at(2);

    QFile source(input.absoluteFilePath());
    if (!source.open(QIODevice::ReadOnly))
        return fail(QStringLiteral("cannot read %1").arg(source.fileName()));
    const QString html = QString::fromUtf8(source.readAll());

    // Written under another name first, so a failed run never leaves a PDF that looks up to date.
    const QString partial = output + QStringLiteral(".part");
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(partial);
    printer.setPageLayout(QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait,
                                      QMarginsF(kMarginSideMm, kMarginTopMm, kMarginSideMm, kMarginBottomMm),
                                      QPageLayout::Millimeter));
    printer.setCreator(QStringLiteral("Pelmar+"));

    // Laid out in logical pixels like a screen and scaled onto the printer, so the style sheet's
    // pixel margins and the images keep their size on paper.
    QTextDocument document;
    QFont body(QStringLiteral("DejaVu Sans"));
    body.setPointSizeF(kBodyFontPt);
    document.setDefaultFont(body);
    document.setDocumentMargin(0);

    QFont footerFont = body;
    footerFont.setPointSizeF(kFooterFontPt);
    const qreal deviceFromLogical = printer.logicalDpiY() / kHtmlDpi;
    const QRectF area = printer.pageRect(QPrinter::DevicePixel);
    const qreal footerHeight = 2.0 * QFontMetricsF(footerFont).height();
    const QSizeF pageSize(area.width() / deviceFromLogical, area.height() / deviceFromLogical - footerHeight);
    document.setPageSize(pageSize);

    const QSizeF maxImage(pageSize.width(), kImageMaxPageShare * pageSize.height());
    QString error;
    if (!loadStyleSheet(html, input.absoluteDir(), document, error))
        return fail(error);
    const QString sized = embedImages(html, input.absoluteDir(), maxImage, document, error);
    if (!error.isEmpty())
        return fail(error);
    document.setBaseUrl(QUrl::fromLocalFile(input.absolutePath() + QLatin1Char('/')));
    document.setHtml(sized);
    keepHeadingsWithText(document);

    constexpr qreal logicalFromMm = kHtmlDpi / 25.4;
    if (document.idealWidth() > pageSize.width() + kOverflowToleranceMm * logicalFromMm)
        return fail(QStringLiteral("content is %1 mm wide, the page only %2 mm")
                        .arg(document.idealWidth() / logicalFromMm, 0, 'f', 1)
                        .arg(pageSize.width() / logicalFromMm, 0, 'f', 1));

    const QString title = document.metaInformation(QTextDocument::DocumentTitle);
    printer.setDocName(title);
    // "%1" the page, "%2" the page count, in the manual's own language.
    QString footer = metaContent(html, QStringLiteral("page-footer"));
    if (footer.isEmpty())
        footer = QStringLiteral("%1 / %2");

    QPainter painter;
    if (!painter.begin(&printer))
        return fail(QStringLiteral("cannot write %1").arg(partial));
    painter.scale(deviceFromLogical, deviceFromLogical);
    // The layout runs lazily: after the page breaks above, the page count only holds once the last
    // block has been placed.
    document.documentLayout()->blockBoundingRect(document.lastBlock());
    const int pages = document.pageCount();
    for (int page = 0; page < pages; ++page) {
        if (page > 0)
            printer.newPage();
        const QRectF clip(0, page * pageSize.height(), pageSize.width(), pageSize.height());
        painter.save();
        painter.translate(0, -clip.top());
        painter.setClipRect(clip);
        QAbstractTextDocumentLayout::PaintContext context;
        context.clip = clip;
        document.documentLayout()->draw(&painter, context);
        painter.restore();

        // In device pixels: a font in points is already sized for the printer.
        painter.save();
        painter.resetTransform();
        painter.setFont(footerFont);
        painter.setPen(Qt::darkGray);
        painter.drawText(QRectF(0, pageSize.height() * deviceFromLogical, area.width(), footerHeight * deviceFromLogical),
                         Qt::AlignHCenter | Qt::AlignBottom, footer.arg(page + 1).arg(pages));
        painter.restore();
    }
    if (!painter.end())
        return fail(QStringLiteral("cannot finish %1").arg(partial));

    QFile::remove(output);
    if (!QFile::rename(partial, output))
        return fail(QStringLiteral("cannot rename %1 to %2").arg(partial, output));
    return kExitRendered;
}
