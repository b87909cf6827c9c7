-- Falling leaves: leaves drift down from the top of the field, swaying
-- from side to side as they fall; some of them drop a seed at the ship on
-- their way. The rank makes the leaves thicker and the seeds quicker.
-- Where a leaf starts is spread evenly rather than drawn at random, so
-- the leaves never bunch up on one side.

-- A spread of numbers in [0, 1) from a whole number: the fractional part
-- of a multiple of the golden ratio never repeats and fills the interval
-- evenly.
local function spread(k)
  local v = k * 0.6180339887
  return v - math.floor(v)
end

function top()
  local t = getTurn()
  if t >= 1500 then
    quit()
    return
  end
  local every = 24 - math.floor(getRank() * 12)
  if t % every == 0 then
    local k = t / every
    setPos(spread(k) * getMaxX(), 20)
    fire(0, 0.5 + spread(k + 7) * 0.3, "leaf", math.floor(spread(k + 13) * 100))
  end
end

-- n: the leaf's own phase, so neighbours do not sway together.
function leaf(n)
  local t = getTurn()
  local sway = math.sin(t * 0.05 + n) * 0.6
  setSpeed(sway, getSpeedY())
  if t == 60 and n % 3 == 0 then
    local a = getPlayerAngle()
    local s = 0.9 + getRank() * 0.6
    fire(math.sin(a) * s, -math.cos(a) * s)
  end
  if getY() > getMaxY() - 4 then
    vanish()
  end
end
