// The five numbers of a day line, by meaning.
#ifndef CORVANE_COMBINE_DAY_VALUES_H_
#define CORVANE_COMBINE_DAY_VALUES_H_

namespace corvane {

struct DayValues {
  double primary_stamp;
  double secondary_stamp;
  double secondary_field2;
  double primary_field9;
  double primary_field8;
};

}  // namespace corvane

#endif  // CORVANE_COMBINE_DAY_VALUES_H_
