// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Pellanor developers

#include "gui/app/about_dlg.h"

#include "ui_AboutDlg.h"
#include "version/version.h"

namespace pellanor::gui {

AboutDlg::AboutDlg(QWidget* owner) : QDialog(owner), ui_(std::make_unique<Ui::AboutDlg>()) {
  ui_->setupUi(this);
  ui_->icon->setPixmap(QPixmap(":/images/pellanor-32.png"));
  QFont name_font = ui_->programName->font();
  name_font.setBold(true);
  ui_->programName->setFont(name_font);
  ui_->firstLine->setText(tr("End-of-day market price files"));
  ui_->secondLine->setText(tr("updated by modem, by script or by hand,"));
  ui_->thirdLine->setText(tr("and kept in order in one place."));
  ui_->licence->setText(
      tr("Free software under the <a href=\"%1\">%2</a>.<br>There is NO "
         "WARRANTY, to the extent permitted by law.")
          .arg(QString::fromLatin1(kLicenceUrl), QString::fromLatin1(kLicenceName)));

  // The picture keeps its top edge, takes its natural size and is centred in
  // the room the layout gave it.
  const QPixmap picture(":/images/logo.png");
  const QRect area = ui_->picture->geometry();
  ui_->picture->setPixmap(picture);
  ui_->picture->setGeometry(area.left() + (area.width() - picture.width()) / 2, area.top(),
                            picture.width(), picture.height());
  setFixedSize(size());
}

AboutDlg::~AboutDlg() = default;

}  // namespace pellanor::gui
