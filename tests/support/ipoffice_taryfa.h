#pragma once
// Two days of Avaya IP Office readouts, which print no cost, and a small tariff
// that prices them; the sums by extension are worked by hand where they are used:
// 201 calls a mobile 65 s (0,25 x 65 / 60 = 0,27), abroad 150 s (3 minutes:
// 0,20 + 4,50) and a landline 181 s (0,05 + 0,12 x 181 / 60 = 0,41); 202 a
// landline 10 s (a whole minute: 0,17) and answers one call; 203 calls 201
// inside, a mobile that does not answer (0,00) and one the exchange priced at 1,23.
// By extension: 201 5,38; 202 0,17; 203 1,23; Razem 6,78. With the tariff pricing
// every outgoing call, 203's priced call costs 0,25 x 10 minutes = 2,50.

#include <string>

namespace ipoffice {

// A line of an IP Office SMDR readout: ext calls out (or in, or internally).
inline std::string smdr(const char* ext, const char* talk, const char* number, char direction = 'O',
                        char internal = '0', const char* charge = "") {
    return std::string("2026/01/05 10:00:00,") + talk + ",0," +
           (direction == 'I' ? "601234567" : ext) + "," + direction + "," +
           (direction == 'I' ? ext : number) + "," + (direction == 'I' ? ext : number) + ",," +
           internal + ",1000001,0,E" + ext + ",Anna,T9001,Line 1.1,0,0,,,," + charge + "\r\n";
}

// The readouts of 5 and 6 January 2026.
inline std::string firstDay() {
    return smdr("201", "00:01:05", "9601234567") + smdr("201", "00:02:30", "900441632960104") +
           smdr("202", "00:00:10", "9221234567") + smdr("202", "00:05:00", "", 'I') +
           smdr("203", "00:01:00", "201", 'O', '1');
}
inline std::string secondDay() {
    return smdr("201", "00:03:01", "9221234567") + smdr("203", "00:00:00", "9601234567") +
           smdr("203", "00:10:00", "9612345678", 'O', '0', "1.23");
}

// The tariff, UTF-8: access code 9, mobiles, abroad, every other number.
inline constexpr const char* tariff = "prefiks;nazwa;opłata;cena za minutę;pierwsza;kolejna\r\n"
                                      "dostęp;9\r\n"
                                      "6;Komórkowe;0,00;0,25;60;1\r\n"
                                      "00;Zagranica;0,20;1,50;60;60\r\n"
                                      "*;Krajowe;0,05;0,12;60;1\r\n";

} // namespace ipoffice
