// The look of the network page's check boxes and round option buttons, drawn the way the
// screen's theme draws them.
#pragma once

#include <QStyle>

// The one style of the page's check boxes, made on first use and deleted with the application.
QStyle *network_check_style();
