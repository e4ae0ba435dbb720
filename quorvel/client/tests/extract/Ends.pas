unit Ends;

interface

resourcestring
  STR_A = 'A';

implementation

const X = 'not a text';

end.
