/*
 * Holds the fixed table of country texts and the menu class that shows it. An entry's index in the
 * table is its option position, so inserting or removing a row shifts every later position and the
 * row numbers noted beside the table. The array size is written out: a longer list does not
 * compile, while a shorter one leaves empty texts at the end, which would show up as blank
 * options. Because "Canada" stands at 2 and 37 and "Australia" at 3 and 14, a search by text from
 * the front finds the preferred entry, not the alphabetical one.
 */
#pragma once

#include <array>
#include <string_view>

#include "engine/ui/DropDownMenu.h"

// The country drop-down of the registration and account screens: at start it shows the
// countries below, in order. The list is kept here so that the stored "country" texts and the
// option positions stay in one place.
class CountryDropdown : public engine::ui::DropDownMenu {
public:
    // Option texts by position: four preferred countries, a separator row, then the
    // alphabetical list (so "Canada" and "Australia" occur twice).
    static constexpr std::array<std::string_view, 204> CountryName{{
        // 0
        "United Kingdom", "United States", "Canada", "Australia", "--------------", "Afghanistan", "Albania", "Algeria", "Andorra", "Angola",
        // 10
        "Anguilla", "Antigua & Barbuda", "Argentina", "Armenia", "Australia", "Austria", "Azerbaijan", "Bahamas", "Bahrain", "Bangladesh",
        // 20
        "Barbados", "Belarus", "Belgium", "Belize", "Benin", "Bermuda", "Bhutan", "Bolivia", "Bosnia & Herzegovina", "Botswana",
        // 30
        "Brazil", "Brunei Darussalam", "Bulgaria", "Burkina Faso", "Burundi", "Cambodia", "Cameroon", "Canada", "Cape Verde", "Cayman Islands",
        // 40
        "Central African Republic", "Chad", "Chile", "China", "China - Hong Kong / Macau", "Colombia", "Comoros", "Congo", "Congo, Democratic Republic of (DRC)", "Costa Rica",
        // 50
        "Croatia", "Cuba", "Cyprus", "Czech Republic", "Denmark", "Djibouti", "Dominica", "Dominican Republic", "Ecuador", "Egypt",
        // 60
        "El Salvador", "Equatorial Guinea", "Eritrea", "Estonia", "Ethiopia", "Fiji", "Finland", "France", "French Guiana", "Gabon",
        // 70
        "Gambia", "Georgia", "Germany", "Ghana", "Great Britain", "Greece", "Grenada", "Guadeloupe", "Guatemala", "Guinea",
        // 80
        "Guinea-Bissau", "Guyana", "Haiti", "Honduras", "Hungary", "Iceland", "India", "Indonesia", "Iran", "Iraq",
        // 90
        "Israel and the Occupied Territories", "Italy", "Ivory Coast (Cote d'Ivoire)", "Jamaica", "Japan", "Jordan", "Kazakhstan", "Kenya", "Korea, Democratic Republic of (North Korea)", "Korea, Republic of (South Korea)",
        // 100
        "Kosovo", "Kuwait", "Kyrgyz Republic (Kyrgyzstan)", "Laos", "Latvia", "Lebanon", "Lesotho", "Liberia", "Libya", "Liechtenstein",
        // 110
        "Lithuania", "Luxembourg", "Macedonia, Republic of", "Madagascar", "Malawi", "Malaysia", "Maldives", "Mali", "Malta", "Martinique",
        // 120
        "Mauritania", "Mauritius", "Mayotte", "Mexico", "Moldova, Republic of", "Monaco", "Mongolia", "Montenegro", "Montserrat", "Morocco",
        // 130
        "Mozambique", "Myanmar/Burma", "Namibia", "Nepal", "New Zealand", "Nicaragua", "Niger", "Nigeria", "Norway", "Oman",
        // 140
        "Pacific Islands", "Pakistan", "Panama", "Papua New Guinea", "Paraguay", "Peru", "Philippines", "Poland", "Portugal", "Puerto Rico",
        // 150
        "Qatar", "Reunion", "Romania", "Russian Federation", "Rwanda", "Saint Kitts and Nevis", "Saint Lucia", "Saint Vincent and the Grenadines", "Samoa", "Sao Tome and Principe",
        // 160
        "Saudi Arabia", "Senegal", "Serbia", "Seychelles", "Sierra Leone", "Singapore", "Slovak Republic (Slovakia)", "Slovenia", "Solomon Islands", "Somalia",
        // 170
        "South Africa", "South Sudan", "Spain", "Sri Lanka", "Sudan", "Suriname", "Swaziland", "Sweden", "Switzerland", "Syria",
        // 180
        "Tajikistan", "Tanzania", "Thailand", "Netherlands", "Timor Leste", "Togo", "Trinidad & Tobago", "Tunisia", "Turkey", "Turkmenistan",
        // 190
        "Turks & Caicos Islands", "Uganda", "Ukraine", "United Arab Emirates", "United States of America (USA)", "Uruguay", "Uzbekistan", "Venezuela", "Vietnam", "Virgin Islands (UK)",
        // 200
        "Virgin Islands (US)", "Yemen", "Zambia", "Zimbabwe",
    }};

    // The same text as CountryName[4]. CountryDropdownItem recognises the separator row by
    // comparing the row's label with its own constant kSeparator, so all three texts have to
    // change together; if they differ, the row stays selectable like a country.
    static constexpr std::string_view Separator = "--------------";

protected:
    // Fills the menu once, when the component gets its first frame. Options set up earlier are
    // removed first, which keeps table index and option position equal: entry 37 becomes option
    // 37. Code that selects an option by position has to run after this.
    void OnFirstFrame() override;
};
