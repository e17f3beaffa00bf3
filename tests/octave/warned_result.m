% SPDX-License-Identifier: BSD-3-Clause

function r = warned_result (name, args, reason)
  % The result of name (args{:}) once the call is seen to warn with
  % potable:<name>:<reason>: with that warning an error, the call fails with
  % that identifier (and no other); with it off, the call gives its result.
  % Both settings last only as long as this helper.
  id = ["potable:" name ":" reason];
  warning ("error", id, "local");
  try
    feval (name, args{:});
    error ("test:noWarning", "%s gave no %s", name, id);
  catch err
    assert (err.identifier, id);
  end_try_catch
  warning ("off", id, "local");
  r = feval (name, args{:});
end
