// The settings menu: a fixed column of entries on the left and, on the right, a title bar
// over a page container that hosts the page of the chosen entry. The menu page forwards its
// page slots to the hosted page, which therefore behaves as if it were shown at the top.
#pragma once

#include <QLabel>
#include <QWidget>

#include <array>
#include <cstdint>
#include <memory>

#include "app/ui/choice_group.h"
#include "app/ui/page.h"

constexpr int32_t SETTING_ROW_COUNT = 7;
// The row of the factory page, shown only when SHIFT was held at start.
constexpr int32_t SETTING_FACTORY_ROW = 6;
// Page requested by a tap on the menu's header.
constexpr int32_t SETTING_HEADER_PAGE = 10;

struct setting_t {
    QWidget *page;
    QWidget *left;
    QWidget *header;
    QLabel *header_label;
    QWidget *menu;
    std::array<QWidget *, SETTING_ROW_COUNT> rows;
    std::array<QLabel *, SETTING_ROW_COUNT> row_labels;
    std::array<QWidget *, SETTING_ROW_COUNT> seps;
    choice_group_ptr_t group;
    QWidget *right;
    QWidget *title_bar;
    QLabel *title_label;
    QWidget *cont_obj;
    QWidget *container;
};

// The record of the page while it exists, else NULL. The controls are named after their places
// in the record (rows with their index, "rows[2]").
setting_t *setting_get_rec();

void setting_create(QWidget *page, int32_t id);
void setting_leave(QWidget *page);
int32_t setting_enter(QWidget *page);
int32_t setting_message(QWidget *page, int32_t arg);
void setting_encoder(QWidget *page, uint16_t encoder, int16_t delta);
void setting_param_changed(QWidget *page, uint16_t id, uint16_t value, uint8_t from_mixer);
void setting_scene_name_changed(QWidget *page, uint8_t scene, const char *name);

// Rewrites the menu's labels and titles in the current language.
void setting_relabel(setting_t *rec);
void setting_menu_select_cb(choice_group_t *group, QWidget *row);
void setting_header_clicked_cb(setting_t *rec);

extern const page_desc_t setting_page_desc;
