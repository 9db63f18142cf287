#include "gui/pdf_writer.h"

#include <QBuffer>
#include <QMarginsF>
#include <QPageLayout>
#include <QPageSize>
#include <QPdfWriter>
#include <QTextDocument>

#include "core/errno_text.h"
#include "core/file_replace.h"
#include "gui/view_rules.h"

namespace trainradio::gui {

namespace {

constexpr int kResolution = 96;  // of the layout: pixel sizes in the page (cell padding) as on a screen
constexpr int kBodyPoints = 10;

}  // namespace

std::string WritePdfFile(const ui::PdfRequest& request) {
  QBuffer pdf;
  pdf.open(QIODevice::WriteOnly);
  {
    QPdfWriter writer(&pdf);
    writer.setResolution(kResolution);
    writer.setTitle(QString::fromStdString(request.title));
    writer.setCreator(QStringLiteral("trainradio"));
    // The text document keeps 2 cm around the page's content itself.
    writer.setPageLayout(
        QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait, QMarginsF(0, 0, 0, 0), QPageLayout::Millimeter));
    QTextDocument document;
    QFont font = DialogFont();
    font.setPointSize(kBodyPoints);
    document.setDefaultFont(font);
    document.setHtml(QString::fromStdString(request.html));
    document.print(&writer);
  }
  pdf.close();
  if (pdf.data().isEmpty()) return "无法生成 PDF 文件 " + request.path;
  const int error = ReplaceFileAtomically(request.path, std::string_view(pdf.data().constData(), pdf.data().size()));
  if (error != 0) return "无法写入文件 " + request.path + "：" + ErrnoText(error);
  return {};
}

}  // namespace trainradio::gui
